cmake_minimum_required(VERSION 3.16)
# Runs the page's configure check on one emscripten version, as the web build would meet it:
#   cmake -DVERSION=3.1.6 -P tried_emscripten.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/tried_emscripten.cmake)
skelvane_require_tried_emscripten("${VERSION}")
