# Windows build: Uninstall.exe, a GUI-subsystem program with no C or C++
# runtime. Its own entry point (platform/win32_main.cpp) binds the list of
# operations to the Win32 API and calls WinMain; it imports only KERNEL32,
# USER32 and ADVAPI32.
#
# Two images from the same sources, each checked against its own budget
# (cmake/budgets.cmake):
#   Uninstall.exe               the plain exe (UNINSTALL_CONFIGURABLE=0): it
#                               never looks for a configuration, and the code
#                               only a configuration reaches is not in it;
#   configurable/Uninstall.exe  the one install-log configure takes
#                               (UNINSTALL_CONFIGURABLE=1), carrying from its
#                               link a configuration that sets nothing.

include(${CMAKE_SOURCE_DIR}/cmake/budgets.cmake)

set(UNINSTALL_WINDOWS_SOURCES
    ${UNINSTALL_CORE_SOURCES}
    ${CMAKE_SOURCE_DIR}/platform/win32_ops.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32_main.cpp
    ${CMAKE_SOURCE_DIR}/platform/win32_crt.cpp)

# One image: the target, whether it reads a configuration (0 or 1), and its
# budget in bytes.
function(add_uninstall_image UNINSTALL_TARGET configurable budget)
  add_executable(${UNINSTALL_TARGET} WIN32 ${UNINSTALL_WINDOWS_SOURCES})
  set_target_properties(${UNINSTALL_TARGET} PROPERTIES OUTPUT_NAME Uninstall)
  if(configurable)
    set_target_properties(${UNINSTALL_TARGET} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/configurable)
  endif()
  target_include_directories(${UNINSTALL_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${UNINSTALL_TARGET} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX
                             UNINSTALL_CONFIGURABLE=${configurable})
  # Manifest, version resource, DLL search restriction.
  include(${CMAKE_SOURCE_DIR}/cmake/uninstall-resources.cmake)

  if(MSVC)
    # No runtime library, no security cookie, no stack probes (every frame is
    # well below a page), our own entry point.
    target_compile_options(${UNINSTALL_TARGET} PRIVATE /W4 /WX /O1 /GS- /Gs1000000 /GR- /EHs-c-
                                             /Zl /utf-8)
    # /Brepro puts a hash of the image where the link time stamp would be;
    # /RELEASE writes the PE checksum.
    target_link_options(${UNINSTALL_TARGET} PRIVATE /NODEFAULTLIB /ENTRY:WinMainCRTStartup
                                          /SUBSYSTEM:WINDOWS /OPT:REF /OPT:ICF /MANIFEST:NO
                                          /DYNAMICBASE /NXCOMPAT /TSAWARE /Brepro /RELEASE)
    target_link_libraries(${UNINSTALL_TARGET} PRIVATE kernel32 user32 advapi32)
  else()
    set(UNINSTALL_GNU_FLAGS
        -Os -Wall -Wextra -Werror
        -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
        -fno-unwind-tables -fno-stack-protector -mno-stack-arg-probe
        -fno-threadsafe-statics -ffunction-sections -fdata-sections)
    target_compile_options(${UNINSTALL_TARGET} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${UNINSTALL_GNU_FLAGS}>)
    # Optimized as one program: the stages reach the system through one list
    # of operations, which the link-time optimizer sees filled once, and the
    # functions each stage alone calls fold into it (about 500 bytes). The
    # objects also keep their machine code (-ffat-lto-objects), which the link
    # ignores: without it they hold only GCC's intermediate code, with no
    # .ctors section for check-budget.sh to find a static constructor in.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${UNINSTALL_TARGET} PRIVATE
          "$<$<COMPILE_LANGUAGE:CXX>:-flto;-ffat-lto-objects>")
      target_link_options(${UNINSTALL_TARGET} PRIVATE -flto -Os)
    else()
      # clang's link-time optimizer makes this image larger; -Oz is its smallest.
      target_compile_options(${UNINSTALL_TARGET} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Oz>)
    endif()
    # The compiler-support functions themselves must not be turned back into
    # calls to memset and memcpy. (clang forms no such calls under
    # -ffreestanding, which implies -fno-builtin.)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/win32_crt.cpp PROPERTIES
          COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
    endif()
    # i386 symbols carry a leading underscore; x86_64 symbols do not.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(UNINSTALL_ENTRY _WinMainCRTStartup)
    else()
      set(UNINSTALL_ENTRY WinMainCRTStartup)
    endif()
    # The header of a current Windows program: relocatable (ASLR), data not
    # executable (DEP), terminal-server aware; and the same bytes from every
    # build of a commit: no link time stamp.
    target_link_options(${UNINSTALL_TARGET} PRIVATE
        -nostdlib -nostartfiles -mwindows -s -Wl,--gc-sections
        -Wl,--entry,${UNINSTALL_ENTRY}
        -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware -Wl,--no-insert-timestamp)
    # GNU ld before 2.36 wrote no base relocations into an exe, which leaves
    # dynamic base without effect; lld writes them whenever it is set.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_link_options(${UNINSTALL_TARGET} PRIVATE -Wl,--enable-reloc-section)
    endif()
    target_link_libraries(${UNINSTALL_TARGET} PRIVATE kernel32 user32 advapi32)
    set_target_properties(${UNINSTALL_TARGET} PROPERTIES LINKER_LANGUAGE CXX)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
      include(${CMAKE_SOURCE_DIR}/cmake/short-import-libs.cmake)
    endif()

    # After every link, once: lld leaves the PE checksum at zero, so it is
    # written here (GNU ld computes it); then the finished image is checked:
    # the shipped 32-bit image against its whole budget (check-budget.sh, which
    # includes the rules of every build), the 64-bit one against those rules
    # (check-image.sh: imports, header flags, time stamp, checksum).
    if(CMAKE_OBJDUMP)
      set(UNINSTALL_POST_LINK)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND UNINSTALL_POST_LINK
             COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/pe-checksum.sh --write $<TARGET_FILE:${UNINSTALL_TARGET}>)
      endif()
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        list(APPEND UNINSTALL_POST_LINK
             COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-budget.sh
                     $<TARGET_FILE:${UNINSTALL_TARGET}> ${budget} ${CMAKE_OBJDUMP}
                     ${UNINSTALL_VERSION_QUAD}
                     $<TARGET_OBJECTS:${UNINSTALL_TARGET}>)
      else()
        list(APPEND UNINSTALL_POST_LINK
             COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-image.sh
                     $<TARGET_FILE:${UNINSTALL_TARGET}> ${CMAKE_OBJDUMP})
      endif()
      add_custom_command(TARGET ${UNINSTALL_TARGET} POST_BUILD ${UNINSTALL_POST_LINK}
                         VERBATIM COMMAND_EXPAND_LISTS)
    endif()
  endif()
endfunction()

add_uninstall_image(Uninstall 0 ${UNINSTALL_PLAIN_BUDGET})
add_uninstall_image(UninstallConfigurable 1 ${UNINSTALL_CONFIGURABLE_BUDGET})

add_subdirectory(${CMAKE_SOURCE_DIR}/tools/install-log ${CMAKE_BINARY_DIR}/tools/install-log-tree)

# The NSIS include's plugin, built from the same sources.
add_subdirectory(${CMAKE_SOURCE_DIR}/installer/plugin ${CMAKE_BINARY_DIR}/installer-plugin-tree)
