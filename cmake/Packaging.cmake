# Installers: `cpack` in a build folder. On Windows a 64-bit NSIS installer (both programs with
# Start-menu entries and an uninstaller, the command-line tools as an optional part) and a zip of
# the four programs; on Linux a Debian package with the desktop entries, icons, AppStream
# descriptions, manual pages, copyright file and changelog.
set(CPACK_PACKAGE_NAME Vorlend)
set(CPACK_PACKAGE_VENDOR "The Vorlend developers")
# The project has no home of its own yet: lintian reports this address (see the README).
set(CPACK_PACKAGE_CONTACT "The Vorlend developers <vorlend@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "TDT tank blocks to PLX files, and sort codes back into the tank")
# In lines short enough for a Debian package's description.
set(CPACK_PACKAGE_DESCRIPTION
    "Vorlend converts the blocks of a TDT recording tank into PLX files for\n\
offline spike sorting; Brindle writes the sort codes of sorted PLX files\n\
back into the tank's index. vorlend-cli and brindle-cli do the same from a\n\
command line.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vorlend)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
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
    # The four programs share most of their code: compressed as one, they take 60 % of the room.
    set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
    # One zip holding all four programs.
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT programs)

    # A 64-bit installer: CPack's own NSIS script, told to build with NSIS's amd64-unicode stubs
    # and plug-ins. A 32-bit one does not even start where the kernel runs no 32-bit programs.
    set(nsis_template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
    if(NOT EXISTS ${nsis_template})
        set(nsis_template ${CMAKE_ROOT}/Modules/NSIS.template.in)
    endif()
    file(READ ${nsis_template} nsis_script)
    set(nsis_first_comment "; CPack install script designed for a nmake build")
    string(FIND "${nsis_script}" "${nsis_first_comment}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${nsis_template} does not start as expected: no 64-bit installer")
    endif()
    string(REPLACE "${nsis_first_comment}"
                   "${nsis_first_comment}\n  Unicode true\n  Target amd64-unicode"
                   nsis_script "${nsis_script}")
    # CPack looks for its templates in the project's module path first.
    set(nsis_template_dir ${PROJECT_BINARY_DIR}/cpack-templates)
    file(WRITE ${nsis_template_dir}/NSIS.template.in "${nsis_script}")
    list(PREPEND CMAKE_MODULE_PATH ${nsis_template_dir})
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL OFF) # one package with everything
    set(CPACK_DEBIAN_PACKAGE_NAME vorlend)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the wxWidgets and C++ libraries, as dpkg finds them
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

    # What Debian wants beside the programs: the licence in its machine-readable copyright file
    # and the changelog (made from CHANGELOG.md), compressed as dpkg's tools do it.
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vorlend)
    set(debian_dir ${PROJECT_BINARY_DIR}/debian)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(REGEX REPLACE "\n+$" "" licence "${licence}")
    string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
    string(REGEX REPLACE "\n" "\n " licence "${licence}")
    file(WRITE ${debian_dir}/copyright
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: Vorlend\n\n"
         "Files: *\nCopyright: 2026 The Vorlend developers\nLicense: BSD-3-Clause\n"
         " ${licence}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
    add_custom_command(
        OUTPUT ${debian_dir}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DPACKAGE=vorlend
                "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -DOUTPUT=${debian_dir}/changelog
                -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
        COMMAND gzip -9n -f ${debian_dir}/changelog
        DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
        COMMENT "Debian changelog from CHANGELOG.md"
        VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.gz)
    install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz DESTINATION ${doc_dir}
            COMPONENT programs)
endif()

include(CPack)
