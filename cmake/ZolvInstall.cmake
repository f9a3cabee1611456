# ZolvInstall.cmake: what `cmake --install` puts where a desktop finds it, and
# the Debian package CPack makes of it.
include(GNUInstallDirs)

set(ZOLV_APP_ID org.zolv.Zolv)
# The date of this version's release, shown by software centres.
set(ZOLV_RELEASE_DATE 2026-12-25)
set(ZOLV_ICON_SIZES 16 22 24 32 48 64 128 256)

# The manual, whatever pages it holds.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zolv/manual OPTIONAL)

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${ZOLV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/${ZOLV_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/share/${ZOLV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/share/${ZOLV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the SVG as drawn, and the fixed sizes rendered from it.
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/${ZOLV_APP_ID}.svg)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(icon_pngs)
foreach(size IN LISTS ZOLV_ICON_SIZES)
  set(png ${PROJECT_BINARY_DIR}/share/icons/${size}x${size}/${ZOLV_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/share/icons/${size}x${size}
    # A sanitized build's leak check would fail on the toolkit's own caches.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:render-icon> ${icon_svg} ${size} ${png}
    DEPENDS render-icon ${icon_svg}
    COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages, compressed as Debian keeps them.
set(man_pages)
foreach(page zolv.1 zolv-headless.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/${page} ${PROJECT_BINARY_DIR}/share/man/${page} @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/share/man/${page}.gz
    COMMAND gzip -n -9 -f -k ${PROJECT_BINARY_DIR}/share/man/${page}
    DEPENDS ${PROJECT_BINARY_DIR}/share/man/${page}
    COMMENT "Compressing ${page}" VERBATIM)
  list(APPEND man_pages ${PROJECT_BINARY_DIR}/share/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/share/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(zolv_share ALL DEPENDS ${icon_pngs} ${man_pages})

# The Debian package: zolv_<version>_<arch>.deb, its Depends found by
# dpkg-shlibdeps from the programs' libraries, plus the plugins they load.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zolv developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical IRC client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "graphical IRC client
 Zolv connects to one IRC server at a time, over TLS or a plain connection,
 and keeps each channel and private conversation in a window of its own.
 It comes with a command language of aliases, identifiers, variables and
 popup menus, remote event handlers, DCC chat, file transfers and a DCC file
 server. zolv-headless is the same client without windows, for bots and
 scripts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Zolv developers <zolv@zolv.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so no library link names them: the SVG icon engine
# draws the toolbar.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
