# Makes a short import library of one DLL, run at build time (cmake -P): the
# names that MinGW's import library of it exports, read with nm, written as
# a module definition and handed to llvm-dlltool. lld makes the jump stub of
# a function in such a library only when code calls the function by its own
# name; MinGW's libraries bring a stub for each, which lld keeps.
#   -DNM=nm -DDLLTOOL=llvm-dlltool -DMINGW_LIBRARY=.../libkernel32.a
#   -DDLL=KERNEL32.dll -DOUTPUT=.../libkernel32.a
execute_process(COMMAND ${NM} ${MINGW_LIBRARY} OUTPUT_VARIABLE symbols
                ERROR_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MINGW_LIBRARY}")
endif()
# Each function's import address: "00000000 I __imp__CreateFileA@28".
string(REGEX MATCHALL " I __imp__[^\n]+" imports "${symbols}")
set(exports)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^ I __imp__" "" name "${import}")
  list(APPEND exports "${name}")
endforeach()
list(REMOVE_DUPLICATES exports)
list(SORT exports)
string(REPLACE ";" "\n" lines "${exports}")
file(WRITE ${OUTPUT}.def "LIBRARY ${DLL}\nEXPORTS\n${lines}\n")
# -k: the DLL's names are the stdcall names without their @ and byte count.
execute_process(COMMAND ${DLLTOOL} -m i386 -k -d ${OUTPUT}.def -l ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
endif()
