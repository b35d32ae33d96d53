# Run by ctest as it reads the test list (see EACH_ROW in tests/CMakeLists.txt): adds one entry
# per data row of a Qt Test executable, from what its -datatags option lists. Expects row_test_name,
# row_lister (the executable), row_command (how an entry runs it: the executable, perhaps behind a
# wrapper), row_timeout, row_environment and row_labels.
if(NOT EXISTS "${row_lister}")
  add_test("${row_test_name}:not-built" sh -c "echo '${row_lister} is not built'; exit 1")
  set_tests_properties("${row_test_name}:not-built" PROPERTIES LABELS "${row_labels}")
  return()
endif()
execute_process(COMMAND env QT_QPA_PLATFORM=offscreen "${row_lister}" -datatags
  OUTPUT_VARIABLE listed RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  add_test("${row_test_name}:not-listed" sh -c "echo '${row_lister} -datatags ended with ${status}'; exit 1")
  set_tests_properties("${row_test_name}:not-listed" PROPERTIES LABELS "${row_labels}")
  return()
endif()
# A list item with an unmatched bracket would swallow the items after it: brackets travel as
# stand-ins until each line is taken apart.
string(REPLACE "[" "<left-bracket>" listed "${listed}")
string(REPLACE "]" "<right-bracket>" listed "${listed}")
string(REPLACE ";" "\\;" listed "${listed}")
string(REPLACE "\n" ";" listed "${listed}")
foreach(line IN LISTS listed)
  string(REPLACE "<left-bracket>" "[" line "${line}")
  string(REPLACE "<right-bracket>" "]" line "${line}")
  # "<class> <function>" or "<class> <function> <row>"
  if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.*))?$")
    continue()
  endif()
  set(function "${CMAKE_MATCH_1}")
  set(row "${CMAKE_MATCH_3}")
  if(row STREQUAL "")
    set(selector "${function}")
  else()
    set(selector "${function}:${row}")
  endif()
  set(labels ${row_labels})
  # A long case starts first (a higher cost), so that it does not end a parallel run alone.
  set(cost 0)
  if(function MATCHES "Long$")
    list(APPEND labels long)
    set(cost 60)
  endif()
  add_test("${row_test_name}:${selector}" ${row_command} "${selector}")
  set_tests_properties("${row_test_name}:${selector}" PROPERTIES TIMEOUT ${row_timeout}
    ENVIRONMENT "${row_environment}" LABELS "${labels}" COST ${cost})
endforeach()
