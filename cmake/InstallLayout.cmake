# Where an installed tree keeps its parts, relative to its prefix, so that
# the tree works wherever it is unpacked.

# Our libftd2xx, kept out of the loader's search path.
set(TQ735_PRIVATE_DIRNAME tq735)
set(TQ735_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${TQ735_PRIVATE_DIRNAME})

# The programs find libTQ735usb from the directory they are in, and the
# private libftd2xx, whose device choice they ask.
file(RELATIVE_PATH _tq735_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(TQ735_PROGRAM_RPATH
    "$ORIGIN/${_tq735_bin_to_lib};$ORIGIN/${_tq735_bin_to_lib}/${TQ735_PRIVATE_DIRNAME}")
unset(_tq735_bin_to_lib)

set(TQ735_UDEV_RULES_DIR lib/udev/rules.d)

# The Python package, where Debian's python3 looks for packages under /usr.
set(TQ735_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Where the tq735 Python package is installed, relative to the prefix")

# The bridge's service unit and its user, where systemd looks under the prefix.
set(TQ735_SYSTEMD_UNIT_DIR lib/systemd/system)
set(TQ735_SYSUSERS_DIR lib/sysusers.d)
