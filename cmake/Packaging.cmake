# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it:
# the program on the PATH, its desktop entry and icon, the schema and the script that creates
# a database from it, with every package they need at run time.
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/quorvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# createdb.sh finds the schema as ../sql/schema.sql beside its own folder.
install(FILES ${CMAKE_SOURCE_DIR}/sql/schema.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/sql)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/createdb.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/scripts)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR Quorvel)
# The project's version, which the program reports too; the package shows its first three parts.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGE_CONTACT "Quorvel <quorvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cadastro de fazendas e animais")
set(CPACK_PACKAGE_DESCRIPTION
    "Cadastro de fazendas e dos animais de cada uma num banco de dados Firebird, com inclusão de animais em lote numa só transação e relatórios de fazendas e de animais em A4.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; these are loaded at run time or
# used beside it: the embedded Firebird engine (a plugin of the client library), isql-fb for
# createdb.sh, Qt's Portuguese texts, the fonts the reports and windows ask for, the icon theme.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, libqt6svg6, qt6-translations-l10n, fonts-liberation, fonts-wine, hicolor-icon-theme")
include(CPack)
