# The floor check against small trees: one header on every floor, and per
# case the sources that make it pass or fail.
#
#   cmake -DCHECK=<check-floors.cmake> -DWORK=<scratch folder> -P check-floors-test.cmake

set(base_headers
  protocol/include/movaris/protocol/frame.h
  sdk/include/movaris.h
  sim/include/movaris/sim/model.h
  app/core/include/tunewright/clock.h
  tuning/core/include/tunewright/tuning/axis_setup.h
  demo/core/include/tunewright/demo/jog.h
  chart/include/movaris/chart/chart.h
  widgets/include/tunewright/widgets/tool_window.h
  tuning/ui/include/tunewright/tuning/guide_sheet.h
  demo/ui/include/tunewright/demo/demo_window.h
  app/ui/include/tunewright/ui/main_window.h)

# name | expected (pass or the fault it names) | file=its includes, files split by "&"
set(cases
  "every floor down|pass|app/ui/main.cpp=tunewright/ui/main_window.h,tunewright/demo/demo_window.h,tunewright/tuning/guide_sheet.h,tunewright/widgets/tool_window.h,tunewright/clock.h,movaris.h,movaris/protocol/frame.h,QDialog,ui_main_window.h"
  "sideways on a floor|pass|demo/ui/jog_button.cpp=tunewright/tuning/guide_sheet.h"
  "a widget reaches the main window|widgets/lamp.cpp includes tunewright/ui/main_window.h of app/ui|widgets/lamp.cpp=tunewright/widgets/tool_window.h,tunewright/ui/main_window.h"
  "the core reaches a widget|app/core/login.cpp includes tunewright/widgets/tool_window.h of widgets|app/core/login.cpp=tunewright/widgets/tool_window.h"
  "an engine reaches its window through the shared prefix|tuning/core/axis_poll.cpp includes tunewright/tuning/guide_sheet.h of tuning/ui|tuning/core/axis_poll.cpp=tunewright/tuning/axis_setup.h,tunewright/tuning/guide_sheet.h"
  "a public header reaches up|demo/core/include/tunewright/demo/status_poll.h includes tunewright/demo/demo_window.h|demo/core/include/tunewright/demo/status_poll.h=tunewright/demo/demo_window.h"
  "a relative path reaches up|demo/ui/joystick.cpp includes ../../app/ui/include/tunewright/ui/main_window.h of app/ui|demo/ui/joystick.cpp=../../app/ui/include/tunewright/ui/main_window.h"
  "the library reaches the program|sdk/src/exchange.h includes tunewright/clock.h of app/core|sdk/src/exchange.cpp=exchange.h&sdk/src/exchange.h=movaris.h,tunewright/clock.h"
  "a header in no floor|app/include/tunewright/login.h lies in no floor|app/include/tunewright/login.h=tunewright/clock.h"
  "one path on two floors|tunewright/clock.h is offered by both app/core and widgets|widgets/include/tunewright/clock.h=")

set(failed 0)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 sources)
  math(EXPR index "${index} + 1")
  set(root "${WORK}/case-${index}")
  file(REMOVE_RECURSE "${root}")
  foreach(header IN LISTS base_headers)
    file(WRITE "${root}/${header}" "#pragma once\n")
  endforeach()
  string(REPLACE "&" ";" sources "${sources}")
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^([^=]*)=(.*)$" ignored "${source}")
    set(path "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" includes "${CMAKE_MATCH_2}")
    set(text "")
    foreach(include IN LISTS includes)
      string(APPEND text "#include \"${include}\"\n")
    endforeach()
    file(WRITE "${root}/${path}" "${text}")
  endforeach()

  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${CHECK}" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "pass")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check failed:\n${output}")
      math(EXPR failed "${failed} + 1")
    endif()
  else()
    string(FIND "${output}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: expected a failure naming \"${expected}\", got:\n${output}")
      math(EXPR failed "${failed} + 1")
    endif()
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${failed} case(s) of the floor check went wrong")
endif()
message(STATUS "${index} cases of the floor check")
