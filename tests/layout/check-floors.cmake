# Fails when a source includes a header of a floor above its own.
#
#   cmake -DROOT=<source tree> -P check-floors.cmake
#
# The floors, from the ground. A file may include headers of its own floor and
# of the floors below; tests and benchmarks stand above them all and are not
# checked. An include is followed to the file it names, first beside the
# including file (quoted includes), then in each folder's include/ (the
# prefixes tuning/core and tuning/ui share, say, are told apart by the file),
# so a relative path cannot reach up either. Includes that name no file of
# the tree (the standard library, Qt, generated forms) are left alone. Every
# source of these modules must lie in one of the floor folders.
set(floors
  "0 protocol"
  "1 sdk"
  "1 sim"
  "2 app/core"
  "3 tuning/core"
  "3 demo/core"
  "4 chart"
  "4 widgets"
  "5 tuning/ui"
  "5 demo/ui"
  "6 app/ui")

if(NOT ROOT)
  message(FATAL_ERROR "give the source tree: cmake -DROOT=<folder> -P check-floors.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(folders "")
foreach(entry IN LISTS floors)
  string(REPLACE " " ";" entry "${entry}")
  list(GET entry 0 level)
  list(GET entry 1 folder)
  list(APPEND folders ${folder})
  set("level_${folder}" ${level})
endforeach()

# The floor folder that holds path (relative to ROOT), or nothing.
function(folder_of path out)
  set(found "")
  foreach(folder IN LISTS folders)
    if(path MATCHES "^${folder}/")
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Every public header by the path that includes it. A path that two folders
# offer is itself a fault: which one a file gets depends on the order of its
# include directories.
set(problems "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE headers RELATIVE "${ROOT}/${folder}/include" "${ROOT}/${folder}/include/*")
  foreach(header IN LISTS headers)
    if(DEFINED "offered_${header}")
      list(APPEND problems "${header} is offered by both ${offered_${header}} and ${folder}")
    endif()
    set("offered_${header}" ${folder})
  endforeach()
endforeach()

# A source outside every floor folder of its module escapes the check, as
# headers in a folder shared by two floors did.
set(modules "")
foreach(folder IN LISTS folders)
  string(REGEX REPLACE "/.*" "" module "${folder}")
  list(APPEND modules ${module})
endforeach()
list(REMOVE_DUPLICATES modules)
foreach(module IN LISTS modules)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${module}/*.h" "${ROOT}/${module}/*.hpp"
       "${ROOT}/${module}/*.c" "${ROOT}/${module}/*.cpp")
  foreach(source IN LISTS sources)
    folder_of("${source}" home)
    if(NOT home)
      list(APPEND problems "${source} lies in no floor")
    endif()
  endforeach()
endforeach()

set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cpp")
  if(NOT sources)
    # A floor renamed or moved must be renamed here too, or it goes unchecked.
    list(APPEND problems "${folder} holds no sources")
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(beside "${ROOT}/${source}" DIRECTORY)
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quoted ${CMAKE_MATCH_1})
      set(named ${CMAKE_MATCH_2})
      set(target "")
      if(quoted STREQUAL "\"" AND EXISTS "${beside}/${named}")
        get_filename_component(resolved "${beside}/${named}" ABSOLUTE)
        file(RELATIVE_PATH relative "${ROOT}" "${resolved}")
        folder_of("${relative}" target)
      elseif(DEFINED "offered_${named}")
        set(target ${offered_${named}})
      endif()
      math(EXPR checked "${checked} + 1")
      if(target AND "${level_${target}}" GREATER "${level_${folder}}")
        list(APPEND problems "${source} includes ${named} of ${target}, a floor above ${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listed "${problems}")
  message(FATAL_ERROR "${count} fault(s) in the floors:\n  ${listed}")
endif()
message(STATUS "${checked} includes checked: none runs back up a floor")
