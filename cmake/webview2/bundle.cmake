# Writes the Windows asset bundle: an .rc file with one RCDATA resource per file of ui/, and the
# table of asset names to resource ids that the exe looks them up by.
# Included by webview2.cmake with SOURCE_DIR, RC and TABLE set, or run as
#   cmake -DSOURCE_DIR=<repo> -DRC=<web_bundle.rc> -DTABLE=<web_bundle_table.cpp> -P bundle.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}/ui ${SOURCE_DIR}/ui/*)
list(SORT files)
set(rc "// Generated; do not edit.\n")
set(table "// Generated; do not edit.\n#include <span>\n\n#include \"platform/windows/shell/web_resources.hpp\"\n\nnamespace skydrift::win {\n\nnamespace {\nconstexpr BundledAsset kTable[] = {\n")
set(id 1000)
foreach(file IN LISTS files)
  # As on Linux: hidden, editor and half-written files stay out, and any name the lookup refuses.
  if(file MATCHES "(^|/)[.]" OR file MATCHES "(~|[.]part|[.]tmp)$" OR NOT file MATCHES "^[A-Za-z0-9._/-]+$")
    continue()
  endif()
  math(EXPR id "${id} + 1")
  string(APPEND rc "${id} RCDATA \"${SOURCE_DIR}/ui/${file}\"\n")
  string(APPEND table "    {\"${file}\", ${id}},\n")
endforeach()
string(APPEND table "};\n}  // namespace\n\nstd::span<const BundledAsset> bundled_asset_table() { return kTable; }\n\n}  // namespace skydrift::win\n")
file(WRITE ${RC}.new "${rc}")
configure_file(${RC}.new ${RC} COPYONLY)
file(WRITE ${TABLE}.new "${table}")
configure_file(${TABLE}.new ${TABLE} COPYONLY)
