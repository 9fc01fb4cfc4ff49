# Host build: the stage logic against the simulated Windows, with GoogleTest
# and the address and undefined-behaviour sanitizers.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(HOST_WARNINGS -Wall -Wextra -Werror -Wshadow -Wconversion -Wno-sign-conversion)
set(HOST_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

set(UNINSTALL_CORE_OPTIONS ${HOST_WARNINGS} ${HOST_SANITIZE})
set(UNINSTALL_CORE_LINK ${HOST_SANITIZE})
include(${CMAKE_SOURCE_DIR}/cmake/core.cmake)

# The host's code-page converter and Windows' name rules, which the simulated
# Windows and install-log share.
add_library(host_platform STATIC ${HOST_PLATFORM_SOURCES})
target_include_directories(host_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(host_platform PRIVATE ${HOST_WARNINGS} ${HOST_SANITIZE})
target_link_options(host_platform PUBLIC ${HOST_SANITIZE})

# The simulated Windows converts code pages with the host's converter.
file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/sim/*.cpp)
add_library(sim_windows STATIC ${SIM_SOURCES})
target_include_directories(sim_windows PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(sim_windows PRIVATE ${HOST_WARNINGS} ${HOST_SANITIZE})
target_link_options(sim_windows PUBLIC ${HOST_SANITIZE})
target_link_libraries(sim_windows PUBLIC host_platform)

# The reference model, the run's invariants and the shared test data, which
# the fuzz targets use too, are in tests/support.
file(GLOB HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp
                                              ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
# The conformance suite is shared with the Windows exe of tests/conformance.
add_executable(host_tests ${HOST_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/conformance/conformance_suite.cpp)
target_compile_options(host_tests PRIVATE ${HOST_WARNINGS} ${HOST_SANITIZE})
target_link_libraries(host_tests PRIVATE uninstall_core sim_windows GTest::gtest GTest::gtest_main)
gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 60)

add_subdirectory(${CMAKE_SOURCE_DIR}/tools/install-log ${CMAKE_BINARY_DIR}/tools/install-log-tree)

# The real exe under Wine, and the checks of the finished image and its
# release (scripts/test.sh turns these on after the Windows builds).
if(UNINSTALLER_WINE_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/wine ${CMAKE_BINARY_DIR}/tests/wine)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/release ${CMAKE_BINARY_DIR}/tests/release)
endif()
