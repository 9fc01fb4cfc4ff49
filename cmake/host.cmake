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

set(SIM_WINDOWS_OPTIONS ${HOST_WARNINGS} ${HOST_SANITIZE})
set(SIM_WINDOWS_LINK ${HOST_SANITIZE})
include(${CMAKE_SOURCE_DIR}/cmake/sim.cmake)

# The reference model, the run's invariants and the shared test data, which
# the fuzz targets use too, are in tests/support.
file(GLOB HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp
                                              ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
# The conformance suite is shared with the Windows exe of tests/conformance.
add_executable(host_tests ${HOST_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/conformance/conformance_suite.cpp)
target_compile_options(host_tests PRIVATE ${HOST_WARNINGS} ${HOST_SANITIZE})
# The data files the tests read, such as the removal script's expected lines.
target_compile_definitions(host_tests PRIVATE
    UNINSTALLER_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(host_tests PRIVATE uninstall_core sim_windows GTest::gtest GTest::gtest_main)
gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 60)

add_subdirectory(${CMAKE_SOURCE_DIR}/tools/install-log ${CMAKE_BINARY_DIR}/tools/install-log-tree)

# The real exe under Wine, and the checks of the finished image and its
# release (scripts/test.sh turns these on after the Windows builds).
if(UNINSTALLER_WINE_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/wine ${CMAKE_BINARY_DIR}/tests/wine)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/release ${CMAKE_BINARY_DIR}/tests/release)
endif()
