# The Windows download, skelvane-<version>-win64.zip: what these rules install, stripped, zipped
# by scripts/package-windows with make_reproducible_zip: skelvane.exe and the texts a download
# carries, with Windows line ends.

# The exe's icon and version information.
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)

# Installs the text of SOURCE (its @VARIABLES@ filled in if CONFIGURE is given) as NAME in the
# zip, with the CRLF line ends that Notepad and the like expect.
function(windows_text source name)
  cmake_parse_arguments(PARSE_ARGV 2 text "CONFIGURE" "" "")
  file(READ ${source} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  if(text_CONFIGURE)
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows/${name} "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/windows/${name} DESTINATION .)
endfunction()

# One line for each licence text in the zip, for the README's list.
set(windows_licences "")
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  string(APPEND windows_licences "  LICENSE.txt           Skelvane\n")
endif()
# freeglut is linked into the exe, and its licence asks to go with every copy; so does the notice
# of the X code that freeglut copies (XParseGeometry), which comes along.
if(TARGET FreeGLUT::freeglut_static)
  set(freeglut_docs ${FreeGLUT_DIR}/../../../share/doc/freeglut)
  find_file(freeglut_licence COPYING PATHS ${freeglut_docs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_file(freeglut_x_notice NOTICE-xparsegeometry
    PATHS ${freeglut_docs} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(freeglut_licence AND freeglut_x_notice)
    file(READ ${freeglut_licence} licence)
    file(READ ${freeglut_x_notice} x_notice)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${freeglut_licence} ${freeglut_x_notice})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/freeglut-licence.txt "${licence}\n"
      "freeglut's XParseGeometry (src/util/xparsegeometry_repl.c), copied from the X sources,\n"
      "carries this notice:\n\n${x_notice}")
    windows_text(${CMAKE_CURRENT_BINARY_DIR}/freeglut-licence.txt LICENSE-freeglut.txt)
    string(APPEND windows_licences "  LICENSE-freeglut.txt  freeglut ${FreeGLUT_VERSION}, "
      "whose code is linked into skelvane.exe,\n"
      "                        with the X code it holds\n")
  endif()
endif()
# Parts of mingw-w64's runtime are linked into the exe, and their terms ask for their notices.
if(MINGW)
  windows_text(${PROJECT_SOURCE_DIR}/data/windows/LICENSE-mingw-w64.txt LICENSE-mingw-w64.txt)
  string(APPEND windows_licences
    "  LICENSE-mingw-w64.txt the parts of mingw-w64's runtime linked into\n"
    "                        skelvane.exe\n")
endif()
set(windows_title "Skelvane ${PROJECT_VERSION} for 64-bit Windows")
string(LENGTH "${windows_title}" title_length)
string(REPEAT "=" ${title_length} windows_title_rule)
windows_text(${PROJECT_SOURCE_DIR}/data/windows/README.txt README.txt CONFIGURE)

install(TARGETS skelvane RUNTIME DESTINATION .)

# The objects linked into skelvane.exe, one a line, for the Windows tests that look inside the
# link from Linux without knowing where CMake keeps them.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/skelvane-objects.txt
  CONTENT "$<JOIN:$<TARGET_OBJECTS:skelvane>,\n>\n")
