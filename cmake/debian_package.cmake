# The Debian package of the Linux program, dist/zul_<version>_amd64.deb: the program as
# /usr/games/zul, its six pictures in /usr/share/games/zul/bmp_cube/ (where the program looks
# when its own folder holds none), a menu entry, the icon in the hicolor theme and a manual page. Its Depends
# are what dpkg-shlibdeps finds the program needs. scripts/package packs it from
# CPackDebConfig.cmake, which takes CPackConfig.cmake and puts the package's own files and
# fields over it.
set(ZUL_DEB_DIR ${CMAKE_BINARY_DIR}/debian)
install(TARGETS zul RUNTIME DESTINATION games COMPONENT deb)
install(DIRECTORY ${ZUL_RUN_DIR}/bmp_cube DESTINATION share/games/zul COMPONENT deb FILES_MATCHING PATTERN "*.bmp")
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/zul.desktop DESTINATION share/applications COMPONENT deb)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${ZUL_ICON_DIR}/zul-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME zul.png COMPONENT deb)
endforeach()

# Debian wants the changelog and the manual page compressed to the utmost and without a time
# stamp (gzip -9n).
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${ZUL_DEB_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${ZUL_DEB_DIR}/changelog.gz ${ZUL_DEB_DIR}/zul.6.gz
  COMMAND gzip -9nc ${ZUL_DEB_DIR}/changelog > ${ZUL_DEB_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/cmake/debian/zul.6 > ${ZUL_DEB_DIR}/zul.6.gz
  DEPENDS ${ZUL_DEB_DIR}/changelog ${CMAKE_SOURCE_DIR}/cmake/debian/zul.6)
add_custom_target(zul_debian_files ALL DEPENDS ${ZUL_DEB_DIR}/changelog.gz ${ZUL_DEB_DIR}/zul.6.gz)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${ZUL_DEB_DIR}/changelog.gz
  DESTINATION share/doc/zul COMPONENT deb)
install(FILES ${ZUL_DEB_DIR}/zul.6.gz DESTINATION share/man/man6 COMPONENT deb)

file(WRITE ${CMAKE_BINARY_DIR}/CPackDebConfig.cmake "\
include(\"${CMAKE_BINARY_DIR}/CPackConfig.cmake\")
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};zul;deb;/\")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME zul)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER \"ZUL developers <maintainers@users.noreply.c-seed-ebb06b2c.example>\")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"small real-time 3D voxel dungeon demo\")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION \"A seeded generator carves a dungeon out of a 200 x 200 x 200 block world,
turrets in the rock fire spinning cubes at the viewer, and you fly through
it in first person with the mouse. The scene is drawn with OpenGL into a
320 x 240 picture and shown enlarged, in a window of its own.

Map 0 is saved in ~/.local/share/zul/map/ (or under XDG_DATA_HOME).\")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
")
