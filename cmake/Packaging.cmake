# Installers: `cpack` in a build folder. On Windows an NSIS installer (both programs with
# Start-menu entries and an uninstaller, the command-line tools as an optional part) and a zip of
# the four programs; on Linux a Debian package with the desktop entries and the icon.
set(CPACK_PACKAGE_NAME Vorlend)
set(CPACK_PACKAGE_VENDOR "The Vorlend developers")
set(CPACK_PACKAGE_CONTACT "The Vorlend developers <vorlend@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Vorlend and Brindle: TDT tank blocks to PLX files, and sort codes back into the tank")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlend converts the blocks of a TDT recording tank into PLX files for offline spike \
sorting; Brindle writes the sort codes of sorted PLX files back into the tank's index. \
vorlend-cli and brindle-cli do the same from a command line.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vorlend)
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL programs cli)
set(CPACK_COMPONENT_PROGRAMS_DISPLAY_NAME "Vorlend and Brindle")
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "The two desktop programs, with Start-menu entries")
set(CPACK_COMPONENT_PROGRAMS_REQUIRED ON)
set(CPACK_COMPONENT_CLI_DISPLAY_NAME "Command-line tools")
set(CPACK_COMPONENT_CLI_DESCRIPTION "vorlend-cli and brindle-cli, for scripts")

if(WIN32)
    set(CPACK_GENERATOR NSIS ZIP)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_PACKAGE_FILE_NAME Vorlend-${PROJECT_VERSION}-win64)
    set(CPACK_PACKAGE_EXECUTABLES vorlend Vorlend brindle Brindle) # Start-menu entries
    set(CPACK_NSIS_PACKAGE_NAME "Vorlend ${PROJECT_VERSION}")
    set(CPACK_NSIS_DISPLAY_NAME "Vorlend and Brindle ${PROJECT_VERSION}")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/windows/mondrian.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/windows/mondrian.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\vorlend.exe")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_COMPONENT_INSTALL ON)
    # One zip holding all four programs.
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL OFF) # one package with everything
    set(CPACK_DEBIAN_PACKAGE_NAME vorlend)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the wxWidgets and C++ libraries, as dpkg finds them
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/vorlend")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
