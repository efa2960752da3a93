# skelvane.exe's resources, compiled by windres as CMake's RC language: the icon that Explorer,
# the title bar and the task bar show, made at build time from every size of the artwork in
# data/icons, and the version information of the exe's properties, from project() and LICENSE.

find_program(ICOTOOL icotool)
if(NOT ICOTOOL)
  message(FATAL_ERROR "The exe's icon is made with icoutils' icotool (package icoutils)")
endif()

# The artwork's sizes, smallest first: a square PNG for each, in hicolor/<side>x<side>/apps/.
file(GLOB artwork CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/data/icons/hicolor/*/apps/skelvane.png)
set(padded_sides "")
foreach(png IN LISTS artwork)
  string(REGEX MATCH "/([0-9]+)x[0-9]+/apps/skelvane\\.png$" match "${png}")
  # Padded, so that a plain sort orders them by number.
  string(LENGTH "${CMAKE_MATCH_1}" digits)
  math(EXPR padding "5 - ${digits}")
  string(REPEAT "0" ${padding} zeros)
  list(APPEND padded_sides "${zeros}${CMAKE_MATCH_1}")
endforeach()
list(SORT padded_sides)

# Sides from 256 up stored as the PNG itself, as Windows reads them since Vista, where a bitmap
# of 256 x 256 would weigh a quarter of a megabyte; the smaller as bitmaps, which every Windows
# reads.
set(icon_images "")
set(icon_sources "")
foreach(padded IN LISTS padded_sides)
  math(EXPR side "${padded}")
  set(png ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${side}x${side}/apps/skelvane.png)
  list(APPEND icon_sources ${png})
  if(side GREATER_EQUAL 256)
    list(APPEND icon_images --raw=${png})
  else()
    list(APPEND icon_images ${png})
  endif()
endforeach()
if(NOT icon_sources)
  message(FATAL_ERROR "No artwork in ${PROJECT_SOURCE_DIR}/data/icons for the exe's icon")
endif()

set(windows_icon ${CMAKE_CURRENT_BINARY_DIR}/skelvane.ico)
add_custom_command(OUTPUT ${windows_icon}
  COMMAND ${ICOTOOL} --create --output=${windows_icon} ${icon_images}
  DEPENDS ${icon_sources}
  COMMENT "Making skelvane.ico from data/icons"
  VERBATIM)

# The licence as LICENSE gives it: its name on the first line, then its copyright line.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright_lines REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(windows_copyright "${copyright_lines}; ${licence_lines}, in LICENSE.txt")
set(windows_description "Skelvane: ${PROJECT_DESCRIPTION}")

configure_file(${PROJECT_SOURCE_DIR}/data/windows/skelvane.rc skelvane.rc @ONLY)
set(windows_resources ${CMAKE_CURRENT_BINARY_DIR}/skelvane.rc)
# windres reads the icon named in the .rc, which CMake's scan of its includes does not see.
set_source_files_properties(${windows_resources} PROPERTIES OBJECT_DEPENDS ${windows_icon})
target_sources(skelvane PRIVATE ${windows_resources} ${windows_icon})
