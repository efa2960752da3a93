# Xlib and its extensions as a machine without their development packages has them.
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(X11 REQUIRED_VARS X11_X11_INCLUDE_PATH)
