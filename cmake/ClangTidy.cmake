# SKYDRIFT_CLANG_TIDY=ON runs clang-tidy (the checks of .clang-tidy) on every C++ file of the
# product (not the tests) as it is compiled; with SKYDRIFT_WERROR its warnings are errors.
# 22 is asked for: older ones either cannot parse std::expected of libstdc++ 12 (14) or match
# through every system header's declarations, four to eight times slower (16).
if(NOT SKYDRIFT_CLANG_TIDY)
  return()
endif()
find_program(SKYDRIFT_CLANG_TIDY_EXE NAMES clang-tidy-22 clang-tidy REQUIRED)
execute_process(COMMAND ${SKYDRIFT_CLANG_TIDY_EXE} --version OUTPUT_VARIABLE tidy_version)
if(NOT tidy_version MATCHES "version ([0-9]+)" OR CMAKE_MATCH_1 LESS 22)
  message(FATAL_ERROR "${SKYDRIFT_CLANG_TIDY_EXE} is older than 22 (scripts/setup installs "
                      "clang-tidy-22; clear SKYDRIFT_CLANG_TIDY_EXE): ${tidy_version}")
endif()
set(CMAKE_CXX_CLANG_TIDY ${SKYDRIFT_CLANG_TIDY_EXE} --quiet)
if(SKYDRIFT_WERROR)
  list(APPEND CMAKE_CXX_CLANG_TIDY --warnings-as-errors=*)
endif()
