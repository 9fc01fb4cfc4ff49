# The clang build links short import libraries of its three DLLs, made from
# MinGW's by llvm-dlltool (short-import-lib.cmake): lld keeps the jump stub
# of every function that MinGW's libraries bring, though the binding takes
# each function's import address (dllimport) and calls no stub, about 400
# bytes of the image. Without llvm-dlltool the build links MinGW's own.
find_program(UNINSTALL_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT UNINSTALL_DLLTOOL OR NOT CMAKE_NM)
  message(STATUS "llvm-dlltool not found: Uninstall.exe keeps the import libraries' jump stubs")
  return()
endif()

set(UNINSTALL_IMPORT_DIR ${CMAKE_BINARY_DIR}/import-libs)
set(UNINSTALL_IMPORT_LIBS)
foreach(dll IN ITEMS kernel32 user32 advapi32)
  list(APPEND UNINSTALL_IMPORT_LIBS ${UNINSTALL_IMPORT_DIR}/lib${dll}.a)
endforeach()
# Made once for both images.
if(NOT TARGET uninstall_import_libs)
  foreach(dll IN ITEMS kernel32 user32 advapi32)
    find_library(UNINSTALL_MINGW_${dll} NAMES ${dll} REQUIRED)
    string(TOUPPER ${dll} name)
    set(library ${UNINSTALL_IMPORT_DIR}/lib${dll}.a)
    add_custom_command(
        OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${UNINSTALL_DLLTOOL}
                -DMINGW_LIBRARY=${UNINSTALL_MINGW_${dll}} -DDLL=${name}.dll -DOUTPUT=${library}
                -P ${CMAKE_SOURCE_DIR}/cmake/short-import-lib.cmake
        DEPENDS ${UNINSTALL_MINGW_${dll}} ${CMAKE_SOURCE_DIR}/cmake/short-import-lib.cmake
        VERBATIM)
  endforeach()
  add_custom_target(uninstall_import_libs DEPENDS ${UNINSTALL_IMPORT_LIBS})
endif()
add_dependencies(${UNINSTALL_TARGET} uninstall_import_libs)
# Searched before the compiler's own library folder: -lkernel32 finds these.
target_link_options(${UNINSTALL_TARGET} PRIVATE -L${UNINSTALL_IMPORT_DIR})
set_property(TARGET ${UNINSTALL_TARGET} APPEND PROPERTY LINK_DEPENDS ${UNINSTALL_IMPORT_LIBS})
