# Prints to standard error what a build takes from a table of rooms, as tests/CMakeLists.txt takes
# them: a line "room NAME" for each room, in the table's order, then "label NAME" for each label
# the table names: cmake -DTABLE=FILE [-DLABEL=LABEL] [-DSWITCH=ON]... -P room_plan.cmake
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/test_rooms.cmake)
include(${TABLE})
skelvane_rooms_to_build(rooms "${LABEL}")
foreach(room IN LISTS rooms)
  message("room ${room}")
endforeach()
skelvane_room_labels(labels)
foreach(label IN LISTS labels)
  message("label ${label}")
endforeach()
