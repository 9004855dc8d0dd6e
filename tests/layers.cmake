# The layers point down: a room includes nothing from a room above it, and nothing of the engine
# but its contract (larkspur/contract.h). Run by CTest as
#   cmake -DROOT=<source dir> -P tests/layers.cmake
# and fails with the offending include lines.
#
# A rule is "room|what it never includes", or "room|what it never includes|its folder left
# out" where a room holds a room of its own (the shell holds its frame).
set(rules
  "platform/os|driver/ larkspur/ platform/runtime/ platform/windowlist/ platform/ui/ app/"
  "driver|platform/runtime/ platform/windowlist/ platform/ui/ app/"
  "platform/runtime|driver/ platform/windowlist/ platform/ui/ app/"
  "platform/windowlist|driver/ platform/ui/ app/"
  "platform/ui|driver/ app/"
  "app|driver/"
)
# Inside the program, from the ground up: the dictionary; the shell (files, messages, the
# registry of procedures); the forms' common behaviour; the record forms; the list windows and,
# beside them, the reports; the frame, which opens windows only through the registry; main
# (app/platebox_main.cpp) above all.
# Windows and forms never include the frame, and the frame never includes a window or a form.
# The tests of a window run it in the real frame, so these rules are the program's sources'.
set(program_rules
  "app/dictionary|app/shell/ app/forms/ app/records/ app/browse/ app/reports/ app/sample/"
  "app/shell|app/shell/frame/ app/forms/ app/records/ app/browse/ app/reports/ app/sample/|app/shell/frame"
  "app/forms|app/shell/frame/ app/records/ app/browse/ app/reports/ app/sample/"
  "app/records|app/shell/frame/ app/browse/ app/sample/"
  "app/browse|app/shell/frame/ app/sample/"
  "app/reports|app/shell/frame/ app/browse/"
  "app/shell/frame|app/forms/ app/records/ app/browse/ app/reports/ app/sample/"
)
set(faults "")
function(check rule skip_tests)
  string(REPLACE "|" ";" halves "${rule}")
  list(GET halves 0 room)
  list(GET halves 1 forbidden)
  list(LENGTH halves parts)
  set(left_out "")
  if(parts GREATER 2)
    list(GET halves 2 left_out)
  endif()
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    if(left_out AND name MATCHES "^${left_out}/")
      continue()
    endif()
    if(skip_tests AND name MATCHES "(_test\\.cpp|test_support\\.(h|cpp))$")
      continue()
    endif()
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      foreach(prefix IN LISTS forbidden)
        if(line MATCHES "^#include \"${prefix}")
          string(APPEND faults "  ${name}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()
foreach(rule IN LISTS rules)
  check("${rule}" FALSE)
endforeach()
foreach(rule IN LISTS program_rules)
  check("${rule}" TRUE)
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that point up or into the engine:\n${faults}")
endif()
