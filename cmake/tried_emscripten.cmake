# The emscripten versions the page is built and tested with, Debian 12's and 13's: the mends in
# web/skelvane_mends.js replace functions of their GL emulation and GLUT, and another version's
# would have to be read against them first. skelvane_require_tried_emscripten(VERSION) stops the
# configure under any other, naming those that were tried.
set(skelvane_tried_emscripten 3.1.6 3.1.69)

function(skelvane_require_tried_emscripten version)
  if(NOT version IN_LIST skelvane_tried_emscripten)
    list(JOIN skelvane_tried_emscripten " and " tried)
    message(FATAL_ERROR "emscripten ${version} has not been tried: the page is built and tested "
      "with emscripten ${tried}, whose GL emulation and GLUT web/skelvane_mends.js mends")
  endif()
endfunction()
