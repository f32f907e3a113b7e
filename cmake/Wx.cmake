# Two interface targets: wx::base for the engines and command-line tools (files, strings,
# folders, assertions; no display), wx::gui for the desktop programs.
find_package(wxWidgets 3.0 REQUIRED COMPONENTS base)
# wx-config of a wxWidgets for Windows names the GUI subsystem with its libraries; the programs
# that want it say so themselves (add_executable WIN32), and the console tools and the tests
# stay console programs.
macro(vorlend_console_subsystem_only)
    list(FILTER wxWidgets_LIBRARIES EXCLUDE REGEX "^-mwindows$|--subsystem,windows")
endmacro()

vorlend_console_subsystem_only()
add_library(wx_base INTERFACE)
target_include_directories(wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(wx_base INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(wx_base INTERFACE ${wxWidgets_LIBRARIES})
add_library(wx::base ALIAS wx_base)

if(VORLEND_GUI)
    unset(wxWidgets_LIBRARIES)
    find_package(wxWidgets 3.0 REQUIRED COMPONENTS core base)
    vorlend_console_subsystem_only()
    add_library(wx_gui INTERFACE)
    target_include_directories(wx_gui SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(wx_gui INTERFACE ${wxWidgets_DEFINITIONS})
    target_compile_options(wx_gui INTERFACE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(wx_gui INTERFACE ${wxWidgets_LIBRARIES})
    add_library(wx::gui ALIAS wx_gui)
endif()
