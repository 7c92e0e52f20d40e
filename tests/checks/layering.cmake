# Fails when a file includes a header of a folder above its own, when a
# backend includes another backend, when a source of the core (base/ up to
# app/, tests beside the code included) includes any backend, or when two
# units of the core (a .h with its .cc) include each other. The backends
# are the folders under platform/ but the ones they share (pc/), so a new
# one is checked from its first file. A header of tests/support stands at
# the highest layer it includes.
#
#   cmake -DSOURCE_DIR=... -P layering.cmake
cmake_minimum_required(VERSION 3.25)

# Bottom to top.
set(layers base platform console runtime faxlog lastuser app)

# The project headers a file includes, as paths from the source root.
function(includes_of file out)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(found)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" path "${line}")
    list(APPEND found ${path})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The layer of a path by its first folder; -1 outside the layers.
function(layer_of path out)
  string(REGEX REPLACE "/.*$" "" folder "${path}")
  list(FIND layers "${folder}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

set(code)
foreach(folder IN LISTS layers)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND code ${found})
endforeach()
file(GLOB support RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/tests/support/*.cc ${SOURCE_DIR}/tests/support/*.h)

# The support files' layers, settled by repeating until nothing rises.
foreach(file IN LISTS support)
  set(support_layer_${file} 0)
endforeach()
foreach(pass RANGE 8)
  set(changed FALSE)
  foreach(file IN LISTS support)
    includes_of(${file} included)
    set(highest ${support_layer_${file}})
    foreach(path IN LISTS included)
      if(DEFINED support_layer_${path})
        set(layer ${support_layer_${path}})
      else()
        layer_of(${path} layer)
      endif()
      if(layer GREATER highest)
        set(highest ${layer})
      endif()
    endforeach()
    if(NOT highest EQUAL support_layer_${file})
      set(support_layer_${file} ${highest})
      set(changed TRUE)
    endif()
  endforeach()
  if(NOT changed)
    break()
  endif()
endforeach()

# What the backends share is no backend itself.
set(shared_platform_folders pc)
file(GLOB platform_entries RELATIVE ${SOURCE_DIR}/platform ${SOURCE_DIR}/platform/*)
set(backends)
foreach(entry IN LISTS platform_entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/platform/${entry})
    list(FIND shared_platform_folders ${entry} shared)
    if(shared EQUAL -1)
      list(APPEND backends ${entry})
    endif()
  endif()
endforeach()
set(core_folders base console runtime faxlog lastuser app)

set(faults 0)
foreach(file IN LISTS code)
  layer_of(${file} own)
  list(GET layers ${own} own_folder)
  # The backend a platform file belongs to, if any.
  set(own_backend "")
  if(file MATCHES "^platform/([^/]+)/")
    set(own_backend ${CMAKE_MATCH_1})
  endif()
  includes_of(${file} included)
  foreach(path IN LISTS included)
    if(DEFINED support_layer_${path})
      set(layer ${support_layer_${path}})
    else()
      layer_of(${path} layer)
    endif()
    if(layer GREATER own)
      list(GET layers ${layer} folder)
      message("${file} includes ${path}: ${folder}/ is above ${own_folder}/")
      math(EXPR faults "${faults} + 1")
    endif()
    if(path MATCHES "^platform/([^/]+)/")
      set(backend ${CMAKE_MATCH_1})
      list(FIND backends ${backend} is_backend)
      if(is_backend GREATER -1 AND NOT backend STREQUAL own_backend)
        if(file MATCHES "^platform/")
          message("${file} includes ${path}: a backend is no other's to use")
          math(EXPR faults "${faults} + 1")
        else()
          # Tests of a module on a real backend live in tests/, outside
          # the core's folders.
          message("${file} includes ${path}: the core links no backend")
          math(EXPR faults "${faults} + 1")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

# The units of the core: a header and its source, named by the path
# without the extension. No two may include each other: one of them
# would then be no layer below the other, and the pair one unit in two.
set(units)
foreach(file IN LISTS code)
  string(REGEX REPLACE "/.*$" "" folder "${file}")
  list(FIND core_folders ${folder} in_core)
  if(in_core GREATER -1 AND file MATCHES "^(.*)\\.(h|cc)$")
    set(unit ${CMAKE_MATCH_1})
    list(APPEND units ${unit})
    includes_of(${file} included)
    foreach(path IN LISTS included)
      if(path MATCHES "^(.*)\\.h$" AND NOT CMAKE_MATCH_1 STREQUAL unit)
        list(APPEND uses_${unit} ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
endforeach()
list(REMOVE_DUPLICATES units)
foreach(unit IN LISTS units)
  foreach(other IN LISTS uses_${unit})
    if(unit STRLESS other)
      list(FIND uses_${other} ${unit} back)
      if(back GREATER -1)
        message("${unit} and ${other} include each other")
        math(EXPR faults "${faults} + 1")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH code count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes against the layers")
endif()
message("${count} files include only their own layer and those below")
