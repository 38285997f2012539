# The Debian packages built by `make package` (CPack), one per install component: the game, and
# the score server when it is part of the build. Included last, when every install rule is known.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kruglauf)
set(CPACK_PACKAGE_VENDOR "BrewCo Spiele")
set(CPACK_PACKAGE_CONTACT "BrewCo Spiele <games@brewco.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.kruglauf.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL)
if(TARGET kruglauf)
  list(APPEND CPACK_COMPONENTS_ALL game)
endif()
if(TARGET kruglauf-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME kruglauf)
set(CPACK_DEBIAN_GAME_DESCRIPTION "beer-serving arcade game on four lanes
You are the bartender of a busy beer hall with four counters: pour, slide the
full mugs to the thirsty guests and catch the empties they push back. The game
speaks German and English, plays music and sound effects, runs in a window or
in full screen, and can register your best score online.")
# The music needs a General MIDI soundfont; the program looks for these files.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME kruglauf-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "score server of the Kruglauf game
The publisher's side of the game's online functions: score registration,
member pages and the standings, over SQLite or PostgreSQL.")
# Maintainer scripts that let systemd read the unit again and restart a running server on upgrade.
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/packaging/server-scripts/postinst"
    "${CMAKE_SOURCE_DIR}/packaging/server-scripts/prerm" "${CMAKE_SOURCE_DIR}/packaging/server-scripts/postrm")

include(CPack)
