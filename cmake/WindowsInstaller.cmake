# The Windows installer: target skydrift_installer stages skydrift.exe (stripped) with
# WebView2Loader.dll when the build has one, and runs makensis on data/windows/skydrift.nsi.
# The installer is ${SKYDRIFT_INSTALLER}.
find_program(SKYDRIFT_MAKENSIS makensis REQUIRED)
set(SKYDRIFT_INSTALLER ${CMAKE_BINARY_DIR}/skydrift-${PROJECT_VERSION}-setup.exe)
set(stage ${CMAKE_BINARY_DIR}/installer-stage)
set(SKYDRIFT_ICO ${CMAKE_BINARY_DIR}/windows_resources/skydrift.ico)  # made by WindowsExe.cmake
set(nsis_dir ${CMAKE_SOURCE_DIR}/data/windows)
# Made at every build of the target: whether the build has WebView2Loader.dll is seen only then.
add_custom_target(skydrift_installer
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:skydrift> -DSTAGE=${stage} -DSTRIP=${CMAKE_STRIP}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_stage.cmake
  COMMAND ${SKYDRIFT_MAKENSIS} -V2 -INPUTCHARSET UTF8
          -DSTAGE=${stage} -DICON=${SKYDRIFT_ICO} -DLICENCE=${CMAKE_SOURCE_DIR}/data/copyright
          -DNOTES=${CMAKE_SOURCE_DIR}/data/changelog
          -DSTAMP=${SKYDRIFT_GENERATED}/skydrift/version_resource.h -DOUTFILE=${SKYDRIFT_INSTALLER}
          ${nsis_dir}/skydrift.nsi
  DEPENDS ${SKYDRIFT_ICO}
  BYPRODUCTS ${SKYDRIFT_INSTALLER}
  COMMENT "makensis: ${SKYDRIFT_INSTALLER}"
  VERBATIM)
add_dependencies(skydrift_installer skydrift)
