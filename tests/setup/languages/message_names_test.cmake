# The message names generator on small sources: the faults it must stop at,
# each with the line it names, and a source it must read whole despite a byte
# order mark, CRLF line ends and texts with the characters that CMake lists
# trip on.
#   cmake -DGENERATOR=GenerateMessageNames.cmake -DWORK=DIR -P message_names_test.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(case_number 0)

# Writes the source, runs the generator on it; sets ${prefix}_result, _error
# and _header (empty when no header was written).
function(generate prefix source)
  math(EXPR n "${case_number} + 1")
  set(case_number ${n} PARENT_SCOPE)
  set(file "${WORK}/case${n}.msgtxt")
  file(WRITE "${file}" "${source}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${file} -DOUTPUT=${WORK}/case${n}.h -P ${GENERATOR}
                  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  set(header "")
  if(EXISTS "${WORK}/case${n}.h")
    file(READ "${WORK}/case${n}.h" header)
  endif()
  set(${prefix}_result "${result}" PARENT_SCOPE)
  set(${prefix}_error "${error}" PARENT_SCOPE)
  set(${prefix}_header "${header}" PARENT_SCOPE)
  set(${prefix}_file "${file}" PARENT_SCOPE)
endfunction()

macro(fail what detail)
  message(SEND_ERROR "${what}: ${detail}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Each fault: what it is, the source, the error text after "FILE:". In the
# table "<semicolon>", "<bracket>" and "<backslash>" stand for the characters
# that a CMake list cannot hold as they are.
set(good0 "# 0 First: a\n0=a\n")
set(faults
  "name missing"                  "${good0}# 1: b\n1=b\n"                         "3: message 1 has no name"
  "no name line"                  "${good0}1=b\n"                                 "3: message 1 has no name line \"# 1 Name: role\" right above it"
  "a blank line between"          "# 0 First: a\n\n0=a\n"                         "3: message 0 has no name line"
  "name line of another message"  "${good0}# 2 Third: c\n1=b\n"                   "4: the name line above message 1 is for message 2"
  "name given twice"              "${good0}# 1 First: b\n1=b\n"                   "3: the name First is already given to message 0 on line 1"
  "message named twice"           "${good0}# 0 Again: b\n0=b\n"                   "3: message 0 is already named First on line 1"
  "lower-case name"               "# 0 first: a\n0=a\n"                           "1: \"first\" is not a message name"
  "underscore in the name"        "# 0 First_One: a\n0=a\n"                       "1: \"First_One\" is not a message name"
  "no colon after the name"       "# 0 First a\n0=a\n"                            "1: expected \"# INDEX Name: role\""
  "index glued to the name"       "# 0First: a\n0=a\n"                            "1: expected \"# INDEX Name: role\""
  "index out of range"            "# 10000 Big: a\n10000=a\n"                     "1: index 10000 is out of range"
  "a gap"                         "${good0}# 2 Third: c\n2=c\n"                   " no name for message 1"
  "gaps"                          "${good0}# 3 Fourth: d\n3=d\n# 5 Sixth: f\n5=f\n" " no names for messages 1, 2, 4"
  "nothing named"                 "# a comment\n"                                 " no message is named"
  "line numbers past texts with semicolons, brackets and backslashes"
                                  "${good0}# 1 Second: b\n1=b<semicolon>c <bracket>d <backslash>\n# 2: e\n2=e\n" "5: message 2 has no name"
)
list(LENGTH faults length)
math(EXPR last "${length} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR s "${i} + 1")
  math(EXPR e "${i} + 2")
  list(GET faults ${i} what)
  list(GET faults ${s} source)
  list(GET faults ${e} expected)
  string(REPLACE "<semicolon>" ";" source "${source}")
  string(REPLACE "<bracket>" "[" source "${source}")
  string(REPLACE "<backslash>" "\\" source "${source}")
  generate(run "${source}")
  string(FIND "${run_error}" "${run_file}:${expected}" at)
  if(run_result EQUAL 0)
    fail("${what}" "the generator accepted the source")
  elseif(at EQUAL -1)
    fail("${what}" "expected \"${run_file}:${expected}\", got \"${run_error}\"")
  endif()
  if(NOT run_header STREQUAL "")
    fail("${what}" "a header was written")
  endif()
endforeach()

string(ASCII 239 187 191 byte_order_mark)
generate(good "${byte_order_mark}# 0 First: a\r\n0=a; [b] \\\\\r\n\r\n# a comment\r\n# 1 Second: b\r\n 1 = b\r\n# 2 Third:\r\n2=\r\n")
if(NOT good_result EQUAL 0)
  fail("a good source" "${good_error}")
endif()
foreach(expected
    "inline constexpr int kNamedMessageCount = 3;"
    "enum : int {\n  First = 0,\n  Second = 1,\n  Third = 2,\n};"
    "kMessageNames[kNamedMessageCount] = {\n    \"First\",\n    \"Second\",\n    \"Third\",\n};")
  string(FIND "${good_header}" "${expected}" at)
  if(at EQUAL -1)
    fail("a good source" "the header lacks \"${expected}\":\n${good_header}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
