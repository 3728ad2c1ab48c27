# Target ftd2xx on Windows: the import library of FTD2XX.DLL, made from
# d2xx/ftd2xx.def, through which every D2XX function is bound by its ordinal.
set(ftd2xx_def ${CMAKE_CURRENT_SOURCE_DIR}/ftd2xx.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # No __stdcall decoration on 64-bit Windows.
  file(READ ${ftd2xx_def} decorated)
  string(REGEX REPLACE "(FT_[A-Za-z]+)@[0-9]+" "\\1" undecorated "${decorated}")
  set(ftd2xx_def ${CMAKE_CURRENT_BINARY_DIR}/ftd2xx.def)
  file(WRITE ${ftd2xx_def} "${undecorated}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ftd2xx.def)
  set(msvc_machine x64)
else()
  set(msvc_machine X86)
endif()
# A stand-in for the driver exports by the same ordinals.
set_property(GLOBAL PROPERTY TQ735_FTD2XX_DEF ${ftd2xx_def})
set(ftd2xx_implib
    ${CMAKE_CURRENT_BINARY_DIR}/${CMAKE_STATIC_LIBRARY_PREFIX}ftd2xx_ordinals${CMAKE_STATIC_LIBRARY_SUFFIX})

if(MSVC)
  add_custom_command(OUTPUT ${ftd2xx_implib}
    COMMAND ${CMAKE_AR} /nologo /machine:${msvc_machine} /def:${ftd2xx_def} /out:${ftd2xx_implib}
    DEPENDS ${ftd2xx_def} VERBATIM)
else()
  add_custom_command(OUTPUT ${ftd2xx_implib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${ftd2xx_def} --output-lib ${ftd2xx_implib}
    DEPENDS ${ftd2xx_def} VERBATIM)
endif()
add_custom_target(ftd2xx_import_library DEPENDS ${ftd2xx_implib})

add_library(ftd2xx INTERFACE)
target_link_libraries(ftd2xx INTERFACE ftd2xx_api ${ftd2xx_implib})
add_dependencies(ftd2xx ftd2xx_import_library)
