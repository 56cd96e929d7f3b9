# Fails when a file of the floor (ne/core, ne/math) includes anything but the
# floor itself, the C++ and system headers and the libraries the floor links
# (mimalloc, mbedTLS, threads). Run by CTest: cmake -DQM_ROOT=<source> -P <this file>.
if(NOT QM_ROOT)
  message(FATAL_ERROR "QM_ROOT is not set")
endif()

# Quoted includes name the tree from its root; only the floor's own folders may appear.
set(floor_prefix "^ne/(core|math)/")
# Angle includes: nothing of the tree, and none of the libraries only the areas above link.
set(tree_prefix "^(ne|extern|app|tools|tests|bench)/")
set(above_libraries "^(zlib\\.h|zconf\\.h|lz4[a-z_]*\\.h|vpx/|opus/|opus\\.h|webm/|gtest/|gmock/|benchmark/)")

file(GLOB_RECURSE files LIST_DIRECTORIES false
     ${QM_ROOT}/ne/core/* ${QM_ROOT}/ne/math/*)
set(violations "")
foreach(file IN LISTS files)
  if(NOT file MATCHES "\\.(h|hpp|inl|c|cc|cpp)$")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH rel ${QM_ROOT} ${file})
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      if(NOT header MATCHES "${floor_prefix}" OR NOT EXISTS ${QM_ROOT}/${header})
        list(APPEND violations "${rel}: \"${header}\"")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "${tree_prefix}" OR header MATCHES "${above_libraries}")
        list(APPEND violations "${rel}: <${header}>")
      endif()
    else()
      list(APPEND violations "${rel}: ${line}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "The floor (ne/core, ne/math) includes from above it:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "The floor's ${count} files include only the floor, the C++ and system headers and its libraries")
