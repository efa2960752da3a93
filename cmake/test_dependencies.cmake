# What the tests build against, looked for once, when they are asked for (-DBUILD_TESTING=ON):
# anything missing stops the configure with the Debian packages that bring it.
find_package(GTest)
find_package(X11)

set(skelvane_missing_test_dependencies)
macro(skelvane_test_dependency found what debian_package)
  if(NOT ${found})
    list(APPEND skelvane_missing_test_dependencies "${what} (${debian_package})")
    list(APPEND skelvane_missing_test_packages ${debian_package})
  endif()
endmacro()
skelvane_test_dependency(GTest_FOUND GoogleTest libgtest-dev)
skelvane_test_dependency(X11_Xtst_FOUND "the XTest extension's library" libxtst-dev)
skelvane_test_dependency(X11_Xdamage_FOUND "the DAMAGE extension's library" libxdamage-dev)

if(skelvane_missing_test_dependencies)
  list(JOIN skelvane_missing_test_dependencies ", " missing)
  list(JOIN skelvane_missing_test_packages " " packages)
  message(FATAL_ERROR
    "The tests (BUILD_TESTING=ON) need ${missing}, not found here. "
    "On Debian or Ubuntu, install them with\n"
    "  sudo apt-get install ${packages}\n"
    "(scripts/test installs these and all the tests run with), or, to build and install the "
    "program alone, configure without -DBUILD_TESTING=ON.")
endif()
