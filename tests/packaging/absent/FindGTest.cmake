# GoogleTest as a machine without libgtest-dev has it: not found, and fatal where REQUIRED.
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GTest REQUIRED_VARS GTEST_INCLUDE_DIR)
