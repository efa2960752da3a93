# The rooms of tests/ as a table (tests/rooms.cmake) and which of them a build takes: every one
# its switches let in, or with a label only those whose tests carry it, each with the rooms it
# builds on. Script mode reads it too (tests/scripts/room_plan.cmake).

# skelvane_room(FOLDER [LABELS label...] [BUILDS_ON folder...] [ALWAYS] [WITH switch]
#               [NOT_WITH switch]): a row of the table. LABELS are the labels its tests carry;
# BUILDS_ON the rooms whose targets or tests it takes; ALWAYS that every build takes it; WITH a
# switch without which a build of every label leaves it out; NOT_WITH one that leaves it out of
# every build. A room without labels comes only with a room that builds on it.
function(skelvane_room folder)
  cmake_parse_arguments(PARSE_ARGV 1 room "ALWAYS" "WITH;NOT_WITH" "LABELS;BUILDS_ON")
  set_property(GLOBAL APPEND PROPERTY skelvane_rooms ${folder})
  foreach(fact LABELS BUILDS_ON ALWAYS WITH NOT_WITH)
    set_property(GLOBAL PROPERTY skelvane_room_${folder}_${fact} "${room_${fact}}")
  endforeach()
endfunction()

# skelvane_room_fact(OUT FOLDER FACT): one fact of a room's row.
function(skelvane_room_fact out folder fact)
  get_property(value GLOBAL PROPERTY skelvane_room_${folder}_${fact})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# skelvane_room_left_out(OUT FOLDER): whether the room's NOT_WITH switch is on, which leaves it
# out of every build.
function(skelvane_room_left_out out folder)
  skelvane_room_fact(not_with ${folder} NOT_WITH)
  set(${out} FALSE PARENT_SCOPE)
  if(not_with AND "${${not_with}}")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# skelvane_room_labels(OUT): every label the table's rows name, each once, in the table's order.
function(skelvane_room_labels out)
  get_property(rooms GLOBAL PROPERTY skelvane_rooms)
  set(labels)
  foreach(room IN LISTS rooms)
    skelvane_room_fact(room_labels ${room} LABELS)
    list(APPEND labels ${room_labels})
  endforeach()
  list(REMOVE_DUPLICATES labels)
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

# skelvane_rooms_to_build(OUT LABEL): the rooms to build, in the table's order, for LABEL, or for
# every label when LABEL is empty. Fails the configure for a label no room's tests carry, and for
# a room taken that builds on one its switches leave out.
function(skelvane_rooms_to_build out label)
  get_property(rooms GLOBAL PROPERTY skelvane_rooms)
  skelvane_room_labels(every_label)
  if(label AND NOT label IN_LIST every_label)
    list(JOIN every_label ", " every_label)
    message(FATAL_ERROR "No room's tests carry the label '${label}'; they carry ${every_label}")
  endif()
  set(taken)
  foreach(room IN LISTS rooms)
    skelvane_room_fact(labels ${room} LABELS)
    skelvane_room_fact(always ${room} ALWAYS)
    skelvane_room_fact(with ${room} WITH)
    skelvane_room_left_out(left_out ${room})
    if(left_out)
      continue()
    endif()
    if(always OR (label AND label IN_LIST labels)
        OR (NOT label AND labels AND (NOT with OR "${${with}}")))
      list(APPEND taken ${room})
    endif()
  endforeach()
  # What the taken rooms build on, and what that builds on, until nothing more comes.
  set(pending ${taken})
  while(pending)
    list(POP_FRONT pending room)
    skelvane_room_fact(builds_on ${room} BUILDS_ON)
    foreach(base IN LISTS builds_on)
      skelvane_room_left_out(left_out ${base})
      if(left_out)
        skelvane_room_fact(not_with ${base} NOT_WITH)
        message(FATAL_ERROR "tests/${room} builds on tests/${base}, which ${not_with} leaves out")
      endif()
      if(NOT base IN_LIST taken)
        list(APPEND taken ${base})
        list(APPEND pending ${base})
      endif()
    endforeach()
  endwhile()
  set(ordered)
  foreach(room IN LISTS rooms)
    if(room IN_LIST taken)
      list(APPEND ordered ${room})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()
