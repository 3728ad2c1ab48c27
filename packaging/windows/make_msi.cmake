# cmake -DWIXL=wixl -DMSIBUILD=msibuild -DSTAGE=DIR -DWXS=tq735.wxs -DARCH=x64|x86
#       -DVERSION=V -DCLIENT=yes|no -DWINDOW=yes|no -DOUTPUT=FILE.msi -P make_msi.cmake
# Makes the installer from a folder laid out as it installs. Each version
# has a product code of its own, made from the version, so that the same
# version installed again is the same product, never a second entry.
if(ARCH STREQUAL x64)
  set(upgrade_code 5C0E6C1B-7D53-4C52-9E0A-3F3B7A2C7351)
else()
  set(upgrade_code 5C0E6C1B-7D53-4C52-9E0A-3F3B7A2C7386)
endif()
string(UUID product_code NAMESPACE ${upgrade_code} NAME "TQ-735 board software ${VERSION}" TYPE SHA1
       UPPER)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${WIXL} -a ${ARCH} -D Arch=${ARCH} -D Version=${VERSION}
                        -D ProductCode=${product_code} -D UpgradeCode=${upgrade_code}
                        -D Client=${CLIENT} -D Window=${WINDOW} -o ${OUTPUT} ${WXS}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "wixl failed: ${made}")
endif()

# wixl writes no Environment table: the client's folder goes on the
# system PATH through one of our own, appended at install and taken out
# again at uninstall, with the standard actions that read it.
if(CLIENT STREQUAL yes)
  get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
  foreach(step "-i;${here}/client_on_path.idt"
               "-q;INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)"
               "-q;INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)")
    execute_process(COMMAND ${MSIBUILD} ${OUTPUT} ${step} RESULT_VARIABLE added)
    if(NOT added EQUAL 0)
      file(REMOVE ${OUTPUT})
      message(FATAL_ERROR "msibuild ${step} failed: ${added}")
    endif()
  endforeach()
endif()
