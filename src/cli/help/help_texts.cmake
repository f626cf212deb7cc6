# The paragraphs of the help that the manual pages say too, one text file each in this folder,
# written once: what each command prints (<command>_output.txt), its examples
# (<command>_examples.txt), the exit statuses of both programs and what is checked of the files.
# roundbench-cli and roundbench-unit embed them (cli/help_texts.h, from src/cli/CMakeLists.txt)
# and the manual pages take them as roff (packaging/CMakeLists.txt), so the help and the pages
# cannot say different things.
set(ROUNDBENCH_HELP_TEXT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ROUNDBENCH_HELP_TEXT_COMMANDS validate benchmark convert rank compare merge unit)
set(ROUNDBENCH_HELP_TEXT_NAMES
  validate_output validate_exhaustive_output validate_cases_output benchmark_output convert_output rank_output
  compare_output merge_output unit_output exit_status unit_exit_status files)
foreach(command IN LISTS ROUNDBENCH_HELP_TEXT_COMMANDS)
  list(APPEND ROUNDBENCH_HELP_TEXT_NAMES ${command}_examples)
endforeach()

# The text of help/<name>.txt into `text_var`, without its last newline.
function(roundbench_help_text name text_var)
  set(file ${ROUNDBENCH_HELP_TEXT_DIR}/${name}.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# The same text as roff for a manual page, its heading line ("Output of rank:", "Exit status:",
# "Examples of rank:", "Files:") left out, as the page's section names it. Examples stay lines as
# they are, less the two spaces before each, for an .EX block; an exit-status list becomes a .TP
# entry per status; otherwise the lines at two spaces are a filled paragraph, a line at four a .TP
# tag (a sample of what is printed) and the lines at six its explanation. Minus signs,
# backslashes and the one non-ASCII sign are escaped, and a line that would start a request is
# guarded.
function(roundbench_help_roff name roff_var)
  roundbench_help_text(${name} text)
  string(REGEX REPLACE "^(Output of [^\n]*|Exit status|Examples of [^\n]*|Files):\n" "" text "${text}")
  set(text "\n${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "±" "\\(+-" text "${text}")
  string(REGEX REPLACE "\n( *)([.'])" "\n\\1\\\\&\\2" text "${text}")
  if(name MATCHES "_examples$")
    string(REPLACE "\n  " "\n" text "${text}")
  elseif(name MATCHES "exit_status$")
    string(REGEX REPLACE "\n  ([0-9]+)  " "\n.TP\n.B \\1\n" text "${text}")
    string(REGEX REPLACE "\n +" "\n" text "${text}")
  else()
    string(REGEX REPLACE "(\n      [^\n]*)\n  ([^ ])" "\\1\n.PP\n\\2" text "${text}")
    string(REGEX REPLACE "\n    ([^ ])" "\n.TP\n\\1" text "${text}")
    string(REGEX REPLACE "\n +" "\n" text "${text}")
  endif()
  string(REGEX REPLACE "^\n" "" text "${text}")
  set(${roff_var} "${text}" PARENT_SCOPE)
endfunction()
