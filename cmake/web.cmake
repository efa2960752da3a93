# The web build (emscripten): emscripten's own OpenGL emulation and GLUT stand in for the
# system's, freeglut's own geometry code draws the solids, and web/skelvane_mends.js corrects
# the emulation where it differs from the desktop. scripts/package-web builds it.

enable_language(C)

set(SKELVANE_FREEGLUT_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/web-deps/freeglut-source
  CACHE PATH "Debian's freeglut 3.4.0-1 source, unpacked (scripts/package-web fetches it)")
set(skelvane_fg_geometry ${SKELVANE_FREEGLUT_SOURCE_DIR}/src/fg_geometry.c)
if(NOT EXISTS ${skelvane_fg_geometry})
  message(FATAL_ERROR "No ${skelvane_fg_geometry}: scripts/package-web fetches freeglut's source")
endif()

# The page's tests run in three browser engines from the Linux build's test tree.
set(BUILD_TESTING OFF)

# Copied alone, byte for byte: next to the rest of freeglut's source its quoted includes would
# find freeglut's own internal headers before the stand-ins in web/freeglut_shim/.
configure_file(${skelvane_fg_geometry} ${CMAKE_CURRENT_BINARY_DIR}/freeglut/fg_geometry.c
  COPYONLY)
add_library(skelvane_freeglut_geometry STATIC
  ${CMAKE_CURRENT_BINARY_DIR}/freeglut/fg_geometry.c
  ${PROJECT_SOURCE_DIR}/web/freeglut_shim/fg_joined_strips.c
  ${PROJECT_SOURCE_DIR}/web/freeglut_shim/fg_kept_arrays.c)
target_include_directories(skelvane_freeglut_geometry
  PRIVATE ${PROJECT_SOURCE_DIR}/web/freeglut_shim)
set_target_properties(skelvane_freeglut_geometry PROPERTIES LINKER_LANGUAGE C)

include(${CMAKE_CURRENT_LIST_DIR}/tried_emscripten.cmake)
skelvane_require_tried_emscripten("${EMSCRIPTEN_VERSION}")

set(skelvane_web_mends ${PROJECT_SOURCE_DIR}/web/skelvane_mends.js)
set(skelvane_web_page_library ${PROJECT_SOURCE_DIR}/web/skelvane_page.js)
# What a program linking emscripten's GLUT needs: the fixed-function emulation (its
# renderer-skipping shortcuts off: they may skip state a frame needs) and the mends.
add_library(skelvane_web_glut INTERFACE)
target_link_libraries(skelvane_web_glut INTERFACE skelvane_freeglut_geometry)
target_link_options(skelvane_web_glut INTERFACE
  -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0 -sENVIRONMENT=web
  # No file system: it was a quarter of the page's JavaScript, for three standard streams that
  # the mends give the page without it (fd_write there).
  -sFILESYSTEM=0
  # WebGL's extensions left off: enabling all of them took most of the time to the first frame,
  # and the emulation draws this scene with none.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # emscripten's small malloc: the program allocates next to nothing, and dlmalloc was 2 KB more
  # of the download with gzip.
  -sMALLOC=emmalloc
  # The settings emscripten's own code reads from the page's Module, and no others: the checks
  # for the rest were 355 bytes of the download with gzip under 3.1.6, 280 under 3.1.69. And
  # noExitRuntime, which the page does not give: without it, 3.1.69's loop never steps the angle.
  -sINCOMING_MODULE_JS_API=canvas,instantiateWasm,noExitRuntime,onAbort,postRun
  # What the page calls: the switches as the program holds them (web/page_switches.cpp), and
  # malloc, whose fresh blocks the memory test watches.
  -sEXPORTED_FUNCTIONS=_main,_malloc,_skelvaneSwitchCount,_skelvaneSwitchKey,_skelvaneSwitchOn
  # Quoted inside SHELL: too, or a source path with a space would split in two.
  "SHELL:--js-library \"${skelvane_web_mends}\""
  "SHELL:--js-library \"${skelvane_web_page_library}\"")
set_property(TARGET skelvane_web_glut APPEND PROPERTY INTERFACE_LINK_DEPENDS ${skelvane_web_mends}
  ${skelvane_web_page_library})
# The page reads the switches from the program's own table and record, once the program exists.
cmake_language(DEFER CALL target_sources skelvane PRIVATE
  ${PROJECT_SOURCE_DIR}/web/page_switches.cpp)

# The closure compiler shrinks the page's JavaScript to less than half, gzip-compressed; emcc
# runs it through web/closure/closure-compiler, which mends how emscripten 3.1.6 calls it.
set(SKELVANE_CLOSURE_COMPILER
  ${PROJECT_SOURCE_DIR}/build/web-deps/closure/node_modules/.bin/google-closure-compiler
  CACHE FILEPATH
  "The closure compiler, as npm installs it from web/closure/ (scripts/package-web does)")
if(NOT EXISTS ${SKELVANE_CLOSURE_COMPILER})
  message(FATAL_ERROR "No ${SKELVANE_CLOSURE_COMPILER}: scripts/package-web installs the closure "
    "compiler with npm ci from web/closure/")
endif()
set(skelvane_closure_wrapper ${PROJECT_SOURCE_DIR}/web/closure/closure-compiler)
target_link_options(skelvane_web_glut INTERFACE --closure 1)
set_property(TARGET skelvane_web_glut APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${skelvane_closure_wrapper})
set(skelvane_glut skelvane_web_glut)

# GL and GLU are emscripten's, always there: nothing to find or link by name.
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)

# The page beside skelvane.js and skelvane.wasm, so the build folder can be served as it is:
# without its comments and with its script compiled (scripts/lib/web_page.py).
find_program(SKELVANE_PYTHON3 python3)
if(NOT SKELVANE_PYTHON3)
  message(FATAL_ERROR "The web build needs python3 for its page and its link")
endif()
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/index.html
  COMMAND ${SKELVANE_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/lib/web_page.py
    ${SKELVANE_CLOSURE_COMPILER} ${PROJECT_SOURCE_DIR}/web/index.html
    ${CMAKE_CURRENT_BINARY_DIR}/index.html
  DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/scripts/lib/web_page.py
  COMMENT "Writing the page"
  VERBATIM)
# What installs it and opens it without the network, served beside it: its service worker, as
# small as the closure compiler makes it, its manifest, and the artwork's icons.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/worker.js
  COMMAND ${SKELVANE_CLOSURE_COMPILER} --compilation_level SIMPLE --language_out ECMASCRIPT_2015
    --js ${PROJECT_SOURCE_DIR}/web/worker.js --js_output_file ${CMAKE_CURRENT_BINARY_DIR}/worker.js
  DEPENDS ${PROJECT_SOURCE_DIR}/web/worker.js
  COMMENT "Compiling the page's service worker"
  VERBATIM)
set(skelvane_web_icons ${PROJECT_SOURCE_DIR}/data/icons/hicolor)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest ${CMAKE_CURRENT_BINARY_DIR}/skelvane.png
    ${CMAKE_CURRENT_BINARY_DIR}/favicon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest
    ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${skelvane_web_icons}/256x256/apps/skelvane.png
    ${CMAKE_CURRENT_BINARY_DIR}/skelvane.png
  COMMAND ${CMAKE_COMMAND} -E copy ${skelvane_web_icons}/32x32/apps/skelvane.png
    ${CMAKE_CURRENT_BINARY_DIR}/favicon.png
  DEPENDS ${PROJECT_SOURCE_DIR}/web/manifest.webmanifest
    ${skelvane_web_icons}/256x256/apps/skelvane.png ${skelvane_web_icons}/32x32/apps/skelvane.png
  COMMENT "Copying the page's manifest and icons"
  VERBATIM)
add_custom_target(skelvane_web_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/index.html
  ${CMAKE_CURRENT_BINARY_DIR}/worker.js ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest
  ${CMAKE_CURRENT_BINARY_DIR}/skelvane.png ${CMAKE_CURRENT_BINARY_DIR}/favicon.png
  COMMENT "The page and what installs it")

# The link goes through scripts/lib/web_link.py (a linker launcher: CMake 3.21 or later): it keeps
# wasm-ld's map and the JavaScript files emcc read, and writes from them the notice of each part
# the page holds, and its README.txt.
set(SKELVANE_EMSCRIPTEN_COPYRIGHT /usr/share/doc/emscripten/copyright CACHE FILEPATH
  "The Debian copyright file of the emscripten that builds the page")
# emcc takes its closure compiler from its environment only: the one launcher sets both.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
  "EM_CLOSURE_COMPILER=${skelvane_closure_wrapper}"
  "SKELVANE_CLOSURE_COMPILER=${SKELVANE_CLOSURE_COMPILER}"
  ${SKELVANE_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/lib/web_link.py
  --emscripten ${EMSCRIPTEN_ROOT_PATH} --copyright ${SKELVANE_EMSCRIPTEN_COPYRIGHT}
  --freeglut ${SKELVANE_FREEGLUT_SOURCE_DIR} --source ${PROJECT_SOURCE_DIR}
  --version ${PROJECT_VERSION} --)
set_property(TARGET skelvane_web_glut APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/scripts/lib/web_link.py ${PROJECT_SOURCE_DIR}/scripts/lib/web_link_reads.js
  ${PROJECT_SOURCE_DIR}/data/web/README.txt ${SKELVANE_EMSCRIPTEN_COPYRIGHT})
