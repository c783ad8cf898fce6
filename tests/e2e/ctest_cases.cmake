# Run by CTest each time it lists or runs the tests: adds one test per case of the end-to-end
# suite, named "end_to_end/" and the case's pytest id, so that CTest and pytest always list the
# same cases. Set by the including file: E2E_PYTHON (a Python with pytest and Hypothesis),
# E2E_DIR (this folder) and E2E_OPTIONS (the suite's options: tool, launcher, ...).
execute_process(
  COMMAND "${E2E_PYTHON}" -m pytest --collect-only -q "${E2E_DIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_status)
if(NOT listing_status EQUAL 0)
  # A test of its own fails and shows pytest's complaint.
  add_test(end_to_end_cases_listed "${E2E_PYTHON}" -m pytest --collect-only -q "${E2E_DIR}")
  return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
foreach(id IN LISTS lines)
  if(NOT id MATCHES "^(test_[A-Za-z0-9_]+)\\.py::")
    continue()
  endif()
  set(file "${CMAKE_MATCH_1}")
  set(name "end_to_end/${id}")
  add_test("${name}" "${E2E_PYTHON}" -m pytest -q "${E2E_DIR}/${id}" ${E2E_OPTIONS})
  # The random differential runs hundreds of cases, the memory caps write 128 MiB files.
  set(timeout 600)
  if(file STREQUAL "test_differential")
    set(timeout 1800)
  elseif(file STREQUAL "test_memory_caps")
    set(timeout 900)
  endif()
  set_tests_properties("${name}" PROPERTIES
    LABELS end_to_end
    TIMEOUT ${timeout}
    FIXTURES_REQUIRED okikae_built
    SKIP_REGULAR_EXPRESSION "[0-9]+ skipped"
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endforeach()
