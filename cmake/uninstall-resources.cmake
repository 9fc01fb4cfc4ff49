# What makes Uninstall.exe a proper Windows product besides its code: the
# application manifest and version resource (platform/uninstall.rc) and the
# start-up restriction of the DLL search; in the configurable image, the
# configuration that sets nothing. Included by windows.cmake once the image's
# target, UNINSTALL_TARGET, exists.

# The manifest carries the version in its assembly identity. It is embedded
# without its comments and indentation: every byte counts against the budget.
set(UNINSTALL_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/platform/uninstall.manifest)
file(READ ${CMAKE_SOURCE_DIR}/platform/uninstall.manifest UNINSTALL_MANIFEST)
string(REGEX REPLACE "<!--[^>]*-->\n?" "" UNINSTALL_MANIFEST "${UNINSTALL_MANIFEST}")
string(REGEX REPLACE "\n[ ]+" "\n" UNINSTALL_MANIFEST "${UNINSTALL_MANIFEST}")
file(CONFIGURE OUTPUT ${UNINSTALL_RESOURCE_DIR}/uninstall.manifest
     CONTENT "${UNINSTALL_MANIFEST}" @ONLY)

set(UNINSTALL_RC ${CMAKE_SOURCE_DIR}/platform/uninstall.rc)
target_sources(${UNINSTALL_TARGET} PRIVATE ${UNINSTALL_RC}
                                           ${CMAKE_SOURCE_DIR}/platform/win32_dll_search.cpp)
# The empty configuration's header carries the version the exe reads, taken
# from the one header that states it.
file(STRINGS ${CMAKE_SOURCE_DIR}/uninstall/configuration.h UNINSTALL_CONFIG_VERSION_LINE
     REGEX "kConfigVersion = [0-9]+")
if(NOT UNINSTALL_CONFIG_VERSION_LINE MATCHES "kConfigVersion = ([0-9]+)")
  message(FATAL_ERROR "uninstall/configuration.h states no kConfigVersion")
endif()
set(UNINSTALL_CONFIG_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/uninstall/configuration.h)
# Set on the whole target, not on the .rc alone, because not every generator
# (Visual Studio's) passes per-source settings on to the resource compiler;
# the C++ sources ignore them.
target_include_directories(${UNINSTALL_TARGET} PRIVATE ${UNINSTALL_RESOURCE_DIR})
target_compile_definitions(${UNINSTALL_TARGET} PRIVATE
    UNINSTALL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    UNINSTALL_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    UNINSTALL_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    UNINSTALL_VERSION_TWEAK=${UNINSTALL_VERSION_TWEAK}
    UNINSTALL_CONFIG_VERSION=${UNINSTALL_CONFIG_VERSION})
set_source_files_properties(${UNINSTALL_RC} PROPERTIES
    OBJECT_DEPENDS ${UNINSTALL_RESOURCE_DIR}/uninstall.manifest)

# Bytes that GCC adds for nothing in this image: its version string in every
# object (-fno-ident) and padding of constant arrays to 32 bytes
# (-malign-data=abi).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(${UNINSTALL_TARGET} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-fno-ident -malign-data=abi>)
  # 32-bit Windows guarantees a stack aligned to 4 bytes only, and the image
  # holds no data that needs more: GCC's realigning of frames that hold large
  # buffers is code for nothing (about 270 bytes).
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(${UNINSTALL_TARGET} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-mpreferred-stack-boundary=2>)
  endif()
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The second compiler also keeps the sources free of GNU extensions, which
  # the Visual Studio build would refuse.
  target_compile_options(${UNINSTALL_TARGET} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-fno-ident -Wpedantic -Wgnu>)
endif()
