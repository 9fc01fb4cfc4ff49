# The simulated Windows (platform/sim/) and what it stands on, the host's
# code-page converter and Windows' name rules (host_platform, which
# install-log links too), defined once for every tree that runs the stages
# on the host: the host tests and the fuzz targets. Each tree sets, before
# including this file,
#   SIM_WINDOWS_OPTIONS  its compile options (warnings, sanitizers);
#   SIM_WINDOWS_LINK     link options the users of the libraries need.
add_library(host_platform STATIC ${HOST_PLATFORM_SOURCES})
target_include_directories(host_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(host_platform PRIVATE ${SIM_WINDOWS_OPTIONS})
target_link_options(host_platform PUBLIC ${SIM_WINDOWS_LINK})

# The simulated Windows converts code pages with the host's converter.
file(GLOB SIM_WINDOWS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(sim_windows STATIC ${SIM_WINDOWS_SOURCES})
target_include_directories(sim_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(sim_windows PRIVATE ${SIM_WINDOWS_OPTIONS})
target_link_libraries(sim_windows PUBLIC host_platform)
