# Writes OUT: a C++ table of the tray images in ICONS (every "<name>-<size>.png"), so the
# executable carries them without a resource step.
file(GLOB images "${ICONS}/*-[0-9][0-9].png")
list(SORT images)
set(arrays "")
set(entries "")
set(index 0)
foreach(image IN LISTS images)
  get_filename_component(name ${image} NAME_WE)
  file(READ ${image} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "constexpr std::uint8_t k${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", k${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.new
  "// Generated from icons/ by embed_images.cmake.\n"
  "#include \"platform/windows/tray/tray_images.hpp\"\n\n"
  "namespace skydrift::windows_tray {\n\nnamespace {\n\n${arrays}\n}  // namespace\n\n"
  "std::span<const BuiltInImage> built_in_images() {\n"
  "  static constexpr BuiltInImage kImages[] = {\n${entries}  };\n"
  "  return kImages;\n}\n\n}  // namespace skydrift::windows_tray\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
