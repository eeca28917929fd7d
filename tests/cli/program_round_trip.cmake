# The diskorra-cli program end to end: builds an image of a small tree, extracts
# it into a new directory and compares the extraction with the tree, entry by
# entry and byte by byte. Run by ctest as
#   cmake -DCLI=<program> [-DEMULATOR=<runner>] -DWORK=<scratch dir> -P program_round_trip.cmake
# so that on a cross-build the Windows program runs under its emulator (Wine).
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${EMULATOR} ${CLI} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "diskorra-cli ${ARGN} ended with ${code}\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/tree)
file(MAKE_DIRECTORY ${tree}/docs/empty ${tree}/media/deeper)
file(WRITE ${tree}/default.xbe "XBEH")
file(WRITE ${tree}/empty.txt "")
file(WRITE ${tree}/docs/readme.txt "hello")
file(WRITE "${tree}/docs/café crème.txt" "Windows-1252 name")
string(REPEAT "0123456789abcdef" 1500 big) # over one 16 KiB copy chunk, not a whole sector
file(WRITE ${tree}/media/deeper/big.bin "${big}")

run(-q build ${tree} ${WORK}/tree.iso)
run(-q extract ${WORK}/tree.iso ${WORK}/out)

file(GLOB_RECURSE want RELATIVE ${tree} LIST_DIRECTORIES true ${tree}/*)
file(GLOB_RECURSE got RELATIVE ${WORK}/out LIST_DIRECTORIES true ${WORK}/out/*)
list(SORT want)
list(SORT got)
if(NOT want STREQUAL got)
  message(FATAL_ERROR "the extraction holds\n  ${got}\nwhere the tree holds\n  ${want}")
endif()
foreach(entry IN LISTS want)
  if(IS_DIRECTORY ${tree}/${entry})
    if(NOT IS_DIRECTORY ${WORK}/out/${entry})
      message(FATAL_ERROR "${entry} was extracted as a file")
    endif()
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${tree}/${entry} ${WORK}/out/${entry} RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${entry} differs after the round trip")
    endif()
  endif()
endforeach()
message(STATUS "${CLI}: the tree came back whole")
