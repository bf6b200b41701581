# The Windows build's dependencies, all from Debian: {fmt} (header-only) and nlohmann-json from
# their Debian headers, copied into the build folder at configure time so that the host's
# /usr/include is never on a cross include path; GoogleTest and GMock built from Debian's
# sources. Gives the targets the Linux build finds as packages.
set(SKYDRIFT_DEPS_INCLUDE ${CMAKE_BINARY_DIR}/deps/include)
foreach(header_dir fmt nlohmann)
  if(NOT EXISTS /usr/include/${header_dir})
    message(FATAL_ERROR "/usr/include/${header_dir} is missing: run scripts/setup")
  endif()
  file(COPY /usr/include/${header_dir} DESTINATION ${SKYDRIFT_DEPS_INCLUDE})
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${SKYDRIFT_DEPS_INCLUDE})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${SKYDRIFT_DEPS_INCLUDE})

set(SKYDRIFT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "Debian's googletest sources")
if(NOT EXISTS ${SKYDRIFT_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "${SKYDRIFT_GOOGLETEST_SOURCE} is missing: run scripts/setup")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${SKYDRIFT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
  # As the tests compile: -O1 is enough for the framework, and quicker to build.
  target_compile_options(${library} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  if(NOT TARGET GTest::${library})  # googletest names some of them itself
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
