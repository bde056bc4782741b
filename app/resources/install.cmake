# Installs the desktop entry and the application icon into the freedesktop
# places (share/applications, the hicolor icon theme). Included by
# app/CMakeLists.txt; needs GNUInstallDirs.

set(_updater_resources "${CMAKE_CURRENT_LIST_DIR}")

install(FILES "${_updater_resources}/updater.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

foreach(size IN ITEMS 128 96 72 64 48 32 24 16)
  install(FILES "${_updater_resources}/icons/updater-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME updater.png)
endforeach()

install(FILES "${_updater_resources}/updater-icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME updater.svg)

unset(_updater_resources)
