# Writes diskorra-cli's manual page from its own --help: help2man makes the
# page of the tool, and a section per verb holds that verb's --help as printed.
#   cmake -DCLI=path/diskorra-cli -DHELP2MAN=path/help2man -DPAGE=out.1 -P man_page.cmake
foreach(var CLI HELP2MAN PAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man_page.cmake needs -D${var}=...")
  endif()
endforeach()

function(help_of out)
  execute_process(COMMAND ${CLI} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${ARGN} --help failed (${rc})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it literally: backslashes doubled, no line read as a request.
function(roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The verbs are the lines under "Subcommands:" in the tool's help.
help_of(top)
string(REGEX MATCH "(Subcommands|SUBCOMMANDS):\n(.*)" verbs_block "${top}")
if(NOT verbs_block)
  message(FATAL_ERROR "${CLI} --help lists no verbs under Subcommands:")
endif()
string(REPLACE "\n" ";" verb_lines "${CMAKE_MATCH_2}")
set(sections "[COMMANDS]\nEach verb takes options of its own; \\fBdiskorra\\-cli \\fIVERB\\fB \\-\\-help\\fR prints what follows here.\n")
foreach(line IN LISTS verb_lines)
  if(line MATCHES "^  ([a-z]+) ")
    set(verb ${CMAKE_MATCH_1})
    help_of(verb_help ${verb})
    roff_literal(verb_help "${verb_help}")
    string(APPEND sections ".SS ${verb}\n.nf\n${verb_help}.fi\n")
  endif()
endforeach()
string(APPEND sections "[SEE ALSO]\nThe README installed with DISKORRA (share/doc/diskorra/README.md) has the user's guide and every behaviour in full.\n")

get_filename_component(dir ${PAGE} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${PAGE}.include "${sections}")
execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --include=${PAGE}.include
                        "--name=extract, build, check and convert Xbox game-disc images" --output=${PAGE}.tmp ${CLI}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed (${rc})")
endif()
file(RENAME ${PAGE}.tmp ${PAGE})
