# gtest_suites.cmake: read by CTest before it runs (see vexlorn_gtest in tests/CMakeLists.txt);
# declares one test per GoogleTest suite of one executable, so that a process runs a whole
# suite rather than one case. A failing case is named by GoogleTest's output in the log.
# Expects: binary, prefix, work_dir, labels.
if(NOT EXISTS "${binary}")
  add_test("${prefix}.NOT_BUILT" "${binary}")
  return()
endif()
execute_process(COMMAND "${binary}" --gtest_list_tests
  WORKING_DIRECTORY "${work_dir}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  add_test("${prefix}.LISTING_FAILED" "${binary}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, before any comment.
  if(line MATCHES "^([^ #]+)\\.")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
foreach(suite IN LISTS suites)
  # Value-parameterised suites are listed as instance/suite; the slash stays in the name.
  add_test("${prefix}.${suite}" "${binary}" "--gtest_filter=${suite}.*")
  set_tests_properties("${prefix}.${suite}" PROPERTIES
    WORKING_DIRECTORY "${work_dir}" LABELS "${labels}")
endforeach()
