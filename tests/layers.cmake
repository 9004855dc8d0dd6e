# The layers point down: a room includes nothing from a room above it, and nothing of the engine
# but its contract (larkspur/contract.h). Run by CTest as
#   cmake -DROOT=<source dir> -P tests/layers.cmake
# and fails with the offending include lines.
set(rules
  "platform/os|driver/ larkspur/ platform/runtime/ platform/windowlist/ platform/ui/ app/"
  "driver|platform/runtime/ platform/windowlist/ platform/ui/ app/"
  "platform/runtime|driver/ platform/windowlist/ platform/ui/ app/"
  "platform/windowlist|driver/ platform/ui/ app/"
  "platform/ui|driver/ app/"
  "app|driver/"
)
set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" halves "${rule}")
  list(GET halves 0 room)
  list(GET halves 1 forbidden)
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      foreach(prefix IN LISTS forbidden)
        if(line MATCHES "^#include \"${prefix}")
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          string(APPEND faults "  ${name}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes that point up or into the engine:\n${faults}")
endif()
