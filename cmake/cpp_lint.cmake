# The C++ format and lint checks run with the tests, so CI keeps them: clang-format over the
# repository's C++ files and clang-tidy over this build's compile database. A missing tool fails
# its check instead of skipping it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(PLUMOKI_CLANG_FORMAT NAMES clang-format-14 clang-format)
find_program(PLUMOKI_CLANG_TIDY NAMES clang-tidy-14 clang-tidy)
set(PLUMOKI_CPP_LINT ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/cpp_lint.py)

add_test(NAME cpp_format COMMAND ${PLUMOKI_CPP_LINT} format --clang-format ${PLUMOKI_CLANG_FORMAT})
set_tests_properties(cpp_format PROPERTIES LABELS lint TIMEOUT 300)

# Parsing the GTK, WebKit and GoogleTest headers makes this the longest C++ check: it takes up to
# four processors and runs beside the other tests.
add_test(NAME cpp_tidy
  COMMAND ${PLUMOKI_CPP_LINT} tidy --clang-tidy ${PLUMOKI_CLANG_TIDY} --build-dir ${CMAKE_BINARY_DIR})
set_tests_properties(cpp_tidy PROPERTIES LABELS lint TIMEOUT 3600 PROCESSORS 4)
