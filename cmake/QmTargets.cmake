# Helpers shared by every target of the tree.

# Warnings are errors for our own code.
add_library(qm_options INTERFACE)
target_compile_options(qm_options INTERFACE -Wall -Wextra -Werror)
target_include_directories(qm_options INTERFACE ${PROJECT_SOURCE_DIR})
if(QM_VALIDATE OR QM_SANITIZE)
  target_compile_definitions(qm_options INTERFACE QM_VALIDATE=1)
endif()
if(QM_SANITIZE)
  set(QM_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(qm_options INTERFACE ${QM_SAN_FLAGS})
  target_link_options(qm_options INTERFACE ${QM_SAN_FLAGS})
endif()
if(QM_TSAN)
  set(QM_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(qm_options INTERFACE ${QM_TSAN_FLAGS})
  target_link_options(qm_options INTERFACE ${QM_TSAN_FLAGS})
endif()

# A library built from every source below its folders. Static registration
# (slot heaps, class records, symbol tables, global new) lives in these
# objects, so they are object libraries that every executable links whole.
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// no sources yet\n")
    list(APPEND srcs ${empty})
  endif()
  add_library(${name} OBJECT ${srcs})
  target_link_libraries(${name} PUBLIC qm_options ${ARG_DEPS})
endfunction()

# Links every object of the engine's libraries into an executable. Each such executable
# carries the whole engine, so its debug information is dropped at link time (the
# objects keep theirs): some sixty of them at ~90 MB each would fill a build machine's
# disk. The game itself keeps it (KEEP_DEBUG), as do the sanitizer builds, whose
# reports need line numbers.
function(qm_link_whole target)
  cmake_parse_arguments(ARG "KEEP_DEBUG" "" "" ${ARGN})
  foreach(lib IN LISTS ARG_UNPARSED_ARGUMENTS)
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  if(NOT ARG_KEEP_DEBUG AND NOT QM_SANITIZE AND NOT QM_TSAN)
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

# One GoogleTest executable per area; every case is registered with CTest.
function(qm_test_area name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  qm_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE qm_test_support GTest::gtest GTest::gmock)
  # The executables are linked with their debug information stripped (see
  # qm_link_whole), so their own objects need none: writing it took a third of a test
  # file's compile time.
  if(NOT QM_SANITIZE AND NOT QM_TSAN)
    target_compile_options(${name} PRIVATE -g0)
  endif()
  # Parameterised tests are named by their name generators; the printed parameter (for a
  # struct, its raw bytes) stays out of the test's name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endfunction()

function(qm_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qm_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
endfunction()
