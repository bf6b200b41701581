# What `cmake --install` puts where a Linux desktop looks for a program (the executable, its
# menu entry, icons, AppStream data, manual page), and the Debian package CPack makes of it.
include(GNUInstallDirs)

set(SKYDRIFT_APP_ID com.brightmoor.skydrift)
set(SKYDRIFT_MAINTAINER "Brightmoor Studio <skydrift@brightmoor.example>")
set(SKYDRIFT_DATA ${CMAKE_SOURCE_DIR}/data)

install(TARGETS skydrift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SKYDRIFT_DATA}/${SKYDRIFT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SKYDRIFT_DATA}/${SKYDRIFT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME ${SKYDRIFT_APP_ID}.png)
install(FILES ${CMAKE_SOURCE_DIR}/ui/app-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${SKYDRIFT_APP_ID}.svg)
install(FILES ${SKYDRIFT_DATA}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the changelog go compressed; gzip -n leaves out the name and the time,
# so the same sources give the same bytes.
find_program(GZIP gzip REQUIRED)
add_custom_target(skydrift_install_data ALL)
function(skydrift_install_compressed name destination)
  set(out ${CMAKE_BINARY_DIR}/data/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP} ${SKYDRIFT_DATA}/${name} ${out}
    DEPENDS ${SKYDRIFT_DATA}/${name} VERBATIM)
  add_custom_target(skydrift_data_${name} DEPENDS ${out})
  add_dependencies(skydrift_install_data skydrift_data_${name})
  install(FILES ${out} DESTINATION ${destination})
endfunction()
skydrift_install_compressed(skydrift.1 ${CMAKE_INSTALL_MANDIR}/man1)
skydrift_install_compressed(changelog ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in the build folder (scripts/package does it all).
# Run dependencies come from dpkg-shlibdeps; GStreamer's plugins are loaded at run time, so
# the ones the show's video needs (WebM, VP9 with alpha, Opus) are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skydrift)
set(CPACK_PACKAGE_VENDOR "Brightmoor Studio")
set(CPACK_PACKAGE_CONTACT "${SKYDRIFT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop toy: a car flies over the desktop")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Skydrift lives in the tray. At moments chosen by a schedule (the end of a"
  "pomodoro phase, every hour, or a random moment) a car flies over the desktop"
  "in a transparent window that lets every click through. A left click on the"
  "tray icon opens the settings panel; a right click offers Play now and Quit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SKYDRIFT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brightmoor.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad")
include(CPack)
