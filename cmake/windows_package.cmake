# The Windows download, made by CPack (scripts/package-windows): skelvane-<version>-win64.zip,
# holding the stripped skelvane.exe and the texts a download carries, with Windows line ends.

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
# freeglut is linked into the exe, and its licence asks to go with every copy.
if(TARGET FreeGLUT::freeglut_static)
  find_file(freeglut_licence COPYING
    PATHS ${FreeGLUT_DIR}/../../../share/doc/freeglut NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(freeglut_licence)
    windows_text(${freeglut_licence} LICENSE-freeglut.txt)
    string(APPEND windows_licences "  LICENSE-freeglut.txt  freeglut ${FreeGLUT_VERSION}, "
      "whose code is linked into skelvane.exe\n")
  endif()
endif()
set(windows_title "Skelvane ${PROJECT_VERSION} for 64-bit Windows")
string(LENGTH "${windows_title}" title_length)
string(REPEAT "=" ${title_length} windows_title_rule)
windows_text(${PROJECT_SOURCE_DIR}/data/windows/README.txt README.txt CONFIGURE)

install(TARGETS skelvane RUNTIME DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME skelvane)
set(CPACK_PACKAGE_VENDOR "Skelvane developers")
set(CPACK_PACKAGE_FILE_NAME skelvane-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The objects linked into skelvane.exe, one a line, for the Windows tests that look inside the
# link from Linux without knowing where CMake keeps them.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/skelvane-objects.txt
  CONTENT "$<JOIN:$<TARGET_OBJECTS:skelvane>,\n>\n")
