# What the MinGW-w64 toolchain files share; they set CMAKE_SYSTEM_PROCESSOR
# and MINGW_PREFIX (the compilers' target triplet) before including it.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE images")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test executables of this tree run under Wine, each in a throwaway prefix.
find_program(UNINSTALLER_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT UNINSTALLER_PYTHON3)
  find_program(UNINSTALLER_PYTHON3 NAMES python3)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${UNINSTALLER_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/emulator.py)
