# The WebView2 SDK for the Windows build, from the NuGet cache scripts/setup restores it into:
# the target skydrift_webview2 gives its headers (a system include: MIDL's header for MSVC), a
# shim for the EventToken.h it includes, the interface ids and the runtime version it declares,
# and the app's pages as resources of every program that links it. SKYDRIFT_WEBVIEW2 tells
# whether it was found; WebView2Loader.dll is SKYDRIFT_WEBVIEW2_LOADER (both in the cache, for
# the tests' folders).
# The version restore.csproj pins (scripts/setup reads it there too).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/restore.csproj pinned REGEX "Include=\"Microsoft.Web.WebView2\"")
if(NOT pinned MATCHES "Version=\"([^\"]+)\"")
  message(FATAL_ERROR "no Microsoft.Web.WebView2 version in cmake/webview2/restore.csproj")
endif()
set(SKYDRIFT_WEBVIEW2_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/restore.csproj)
if(DEFINED ENV{SKYDRIFT_NUGET_CACHE})
  set(nuget_cache_default $ENV{SKYDRIFT_NUGET_CACHE})
else()
  set(nuget_cache_default $ENV{HOME}/.cache/skydrift-nuget)
endif()
set(SKYDRIFT_NUGET_CACHE ${nuget_cache_default} CACHE PATH "Where scripts/setup restores NuGet packages")
set(native ${SKYDRIFT_NUGET_CACHE}/microsoft.web.webview2/${SKYDRIFT_WEBVIEW2_VERSION}/build/native)
set(SKYDRIFT_WEBVIEW2_LOADER ${native}/x64/WebView2Loader.dll)
if(NOT EXISTS ${native}/include/WebView2.h OR NOT EXISTS ${native}/include/WebView2EnvironmentOptions.h
   OR NOT EXISTS ${SKYDRIFT_WEBVIEW2_LOADER})
  message(STATUS "WebView2 SDK ${SKYDRIFT_WEBVIEW2_VERSION} not in ${SKYDRIFT_NUGET_CACHE} "
                 "(scripts/setup restores it): the web windows are left out")
  set(SKYDRIFT_WEBVIEW2 OFF CACHE INTERNAL "")
  return()
endif()
set(SKYDRIFT_WEBVIEW2 ON CACHE INTERNAL "whether the WebView2 SDK is built in")
set(SKYDRIFT_WEBVIEW2_LOADER ${SKYDRIFT_WEBVIEW2_LOADER} CACHE INTERNAL "")

set(generated ${CMAKE_CURRENT_BINARY_DIR}/webview2)
# Debian's mingw-w64 spells it eventtoken.h, and the file system is case-sensitive.
file(WRITE ${generated}/include/EventToken.h.new "#include <eventtoken.h>\n")
configure_file(${generated}/include/EventToken.h.new ${generated}/include/EventToken.h COPYONLY)

# The runtime version the SDK targets, as its own options helper declares it.
file(STRINGS ${native}/include/WebView2EnvironmentOptions.h target_line
     REGEX "define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
if(NOT target_line MATCHES "L\"([0-9.]+)\"")
  message(FATAL_ERROR "no CORE_WEBVIEW_TARGET_PRODUCT_VERSION in ${native}/include")
endif()
set(SKYDRIFT_WEBVIEW2_TARGET_VERSION ${CMAKE_MATCH_1})

# Written at configure time: the header changes only with the version, and the list of pages
# only with ui/, whose glob re-runs the configure step; each file is rewritten only when it
# changes, so that nothing is rebuilt for nothing.
set(HEADER ${native}/include/WebView2.h)
set(OUTPUT ${generated}/webview2_iids.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/iids.cmake)
file(GLOB_RECURSE ui_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(RC ${generated}/web_bundle.rc)
set(TABLE ${generated}/web_bundle_table.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/bundle.cmake)

# The pages as resources, compiled by windres into one object that every program linking the
# web windows takes (the linker keeps resources only from objects it is given, never from a
# library's members no symbol pulls in).
if(NOT CMAKE_RC_COMPILER)
  find_program(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres REQUIRED)
endif()
set(bundle_object ${generated}/web_bundle.res.o)
add_custom_command(
  OUTPUT ${bundle_object}
  COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${RC} -o ${bundle_object}
  DEPENDS ${RC} ${ui_files}
  COMMENT "asset bundle (resources)")
add_custom_target(skydrift_webview2_bundle DEPENDS ${bundle_object})

add_library(skydrift_webview2_ids STATIC ${generated}/webview2_iids.cpp)
target_include_directories(skydrift_webview2_ids SYSTEM PUBLIC ${native}/include
                                                               ${generated}/include)
add_dependencies(skydrift_webview2_ids skydrift_webview2_bundle)

add_library(skydrift_webview2 INTERFACE)
target_link_libraries(skydrift_webview2 INTERFACE skydrift_webview2_ids ${bundle_object})
set_property(TARGET skydrift_webview2 APPEND PROPERTY INTERFACE_LINK_DEPENDS ${bundle_object})
target_compile_definitions(skydrift_webview2 INTERFACE
                           "SKYDRIFT_WEBVIEW2_TARGET_VERSION=L\"${SKYDRIFT_WEBVIEW2_TARGET_VERSION}\"")
set(SKYDRIFT_WEBVIEW2_TABLE ${TABLE})

# Beside the app (in the build's top folder) for a run from the build folder.
configure_file(${SKYDRIFT_WEBVIEW2_LOADER} ${CMAKE_BINARY_DIR}/WebView2Loader.dll COPYONLY)
