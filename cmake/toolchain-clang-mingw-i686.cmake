# Cross build for 32-bit Windows with clang and lld against the MinGW-w64
# headers and import libraries (Debian: clang, lld, mingw-w64-i686-dev).
# Resources are compiled by MinGW's windres, objects read by its objdump.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})

# clang does not recognise Debian's "12-win32" folder of the MinGW GCC as a
# GCC version, so it finds no libgcc there; programs that keep the runtime
# (the test tools) need it. Uninstall.exe links no runtime at all.
file(GLOB MINGW_GCC_LIBRARY_DIRS /usr/lib/gcc/${MINGW_PREFIX}/*-win32)
list(SORT MINGW_GCC_LIBRARY_DIRS COMPARE NATURAL ORDER DESCENDING)
list(GET MINGW_GCC_LIBRARY_DIRS 0 MINGW_GCC_LIBRARY_DIR)
set(MINGW_LINKER_FLAGS "-fuse-ld=lld -L${MINGW_GCC_LIBRARY_DIR}")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${MINGW_LINKER_FLAGS})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${MINGW_LINKER_FLAGS})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${MINGW_LINKER_FLAGS})
