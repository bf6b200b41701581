# skydrift_windows_resources(<target>): the app icon made from icons/ at build time (ImageMagick's
# convert, every size Windows asks of an app icon), the application manifest and a version
# resource from the build stamp, compiled in with windres.
function(skydrift_windows_resources target)
  find_program(SKYDRIFT_CONVERT convert REQUIRED)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/windows_resources)
  set(ico ${out}/skydrift.ico)
  add_custom_command(OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${SKYDRIFT_CONVERT} ${CMAKE_SOURCE_DIR}/icons/128x128.png
            -define icon:auto-resize=128,64,48,40,32,24,20,16 ${ico}
    DEPENDS ${CMAKE_SOURCE_DIR}/icons/128x128.png
    COMMENT "skydrift.ico from icons/128x128.png" VERBATIM)
  set(SKYDRIFT_ICO ${ico})
  set(SKYDRIFT_MANIFEST ${CMAKE_SOURCE_DIR}/src/windows_resources/skydrift.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/src/windows_resources/skydrift.rc.in ${out}/skydrift.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/skydrift.rc)
  set_source_files_properties(${out}/skydrift.rc PROPERTIES
    OBJECT_DEPENDS "${ico};${SKYDRIFT_MANIFEST};${SKYDRIFT_GENERATED}/skydrift/version_resource.h")
  target_include_directories(${target} PRIVATE ${SKYDRIFT_GENERATED})
  add_dependencies(${target} skydrift_stamp)
endfunction()
