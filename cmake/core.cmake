# The stage logic (uninstall/) as a static library, defined once for every
# tree that links it on the host or for the Windows tool: the host tests, the
# fuzz targets and install-log. Each tree sets, before including this file,
#   UNINSTALL_CORE_OPTIONS  its compile options (warnings, sanitizers, coverage);
#   UNINSTALL_CORE_LINK     link options the users of the library need.
# The shipped exe compiles the same sources into its own image (windows.cmake).
add_library(uninstall_core STATIC ${UNINSTALL_CORE_SOURCES})
target_include_directories(uninstall_core PUBLIC ${CMAKE_SOURCE_DIR})
if(MSVC)
  target_compile_options(uninstall_core PRIVATE ${UNINSTALL_CORE_OPTIONS} /GR- /EHs-c-)
else()
  target_compile_options(uninstall_core PRIVATE ${UNINSTALL_CORE_OPTIONS} -fno-exceptions -fno-rtti)
endif()
target_link_options(uninstall_core PUBLIC ${UNINSTALL_CORE_LINK})
