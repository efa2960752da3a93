# Xlib as a machine with the program's development packages has it (freeglut's brings it), and
# none of the extensions that only the tests need.
include(${CMAKE_ROOT}/Modules/FindX11.cmake)
set(X11_Xtst_FOUND FALSE)
set(X11_Xdamage_FOUND FALSE)
