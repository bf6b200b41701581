# skydrift_system_sources(<var>): drops from the list in <var> the files of the other system:
# a core module keeps its few system calls in <name>_posix.cpp and <name>_windows.cpp.
function(skydrift_system_sources var)
  set(files ${${var}})
  if(SKYDRIFT_WINDOWS)
    list(FILTER files EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# skydrift_library(<name> [DEPS <targets>...]): a static library of every .cpp in the
# calling folder, with src/ as the include root. One library per role folder keeps a
# broken module from breaking the builds of the others.
function(skydrift_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  skydrift_system_sources(sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC skydrift_base ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE skydrift_base ${ARG_DEPS})
  endif()
endfunction()

# skydrift_test(<name> <sources>... DEPS <targets>... [LABELS <labels>...]
#               [RESOURCE_LOCK <locks>...] [PROCESSORS <n>]): a GoogleTest executable
#               registered with CTest.
# Tests that play the show's video take the lock "video": software VP9 decoding of several
# 2016x1310 videos at once starves them on a small machine. PROCESSORS 2 is for the ones that
# measure the show's timing: on a 2-core machine nothing else runs beside them.
function(skydrift_test name)
  cmake_parse_arguments(ARG "" "PROCESSORS" "DEPS;LABELS;SOURCES;RESOURCE_LOCK" ${ARGN})
  set(srcs ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(properties LABELS "${ARG_LABELS}")
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  if(ARG_PROCESSORS)
    list(APPEND properties PROCESSORS ${ARG_PROCESSORS})
  endif()
  if(SKYDRIFT_WINDOWS)
    list(APPEND properties FIXTURES_REQUIRED wine)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# skydrift_linux_only(): the rest of the calling CMakeLists.txt builds for Linux only (GTK, X11,
# D-Bus, the desktop). A folder's portable tests come before it.
macro(skydrift_linux_only)
  if(NOT SKYDRIFT_LINUX)
    return()
  endif()
endmacro()
