# `make package`: vidmoor_<version>_amd64.deb, a system install for Debian. The program folder
# goes to /usr/lib/vidmoor (read-only there, so settings and outputs go to the user's XDG
# folders), the programs onto the PATH, the desktop entry and icon into /usr/share. Its rules
# form the component "deb", left out of a plain `cmake --install`, which installs for the user.
set(VM_PKG_ROOT lib/vidmoor)
set(VM_PKG_STAGE ${CMAKE_BINARY_DIR}/package)

# As targets, so that CPack strips them.
install(TARGETS vidmoor vidmoor-cli RUNTIME DESTINATION ${VM_PKG_ROOT} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${VM_PROGRAM_DIR}/format.dat ${VM_PROGRAM_DIR}/Help.html ${VM_PROGRAM_DIR}/Complete.wav
  DESTINATION ${VM_PKG_ROOT} COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${VM_PROGRAM_DIR}/data/ DESTINATION ${VM_PKG_ROOT}/data COMPONENT deb EXCLUDE_FROM_ALL
  PATTERN CMakeFiles EXCLUDE PATTERN "*.cmake" EXCLUDE)
# LibAV/ holds links to the system's libraries by their file names; the package's dependencies
# keep their targets in place.
install(DIRECTORY ${VM_PROGRAM_DIR}/LibAV DESTINATION ${VM_PKG_ROOT} COMPONENT deb EXCLUDE_FROM_ALL)

# The links onto the PATH and the desktop entry, made in the build tree and installed as they are.
file(MAKE_DIRECTORY ${VM_PKG_STAGE}/bin)
foreach(program vidmoor vidmoor-cli)
  file(CREATE_LINK ../${VM_PKG_ROOT}/${program} ${VM_PKG_STAGE}/bin/${program} SYMBOLIC)
  install(FILES ${VM_PKG_STAGE}/bin/${program} DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
add_custom_command(OUTPUT ${VM_PKG_STAGE}/vidmoor.desktop
  COMMAND vm_install_tool --desktop-entry /usr/${VM_PKG_ROOT} ${VM_PKG_STAGE}/vidmoor.desktop
  DEPENDS vm_install_tool VERBATIM)
add_custom_target(vm_package_files ALL DEPENDS ${VM_PKG_STAGE}/vidmoor.desktop)
install(FILES ${VM_PKG_STAGE}/vidmoor.desktop DESTINATION share/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/vidmoor.svg DESTINATION share/icons/hicolor/scalable/apps
  COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vidmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vidmoor")
set(CPACK_PACKAGE_CONTACT "Vidmoor <vidmoor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video converter for phones, players and other devices")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vidmoor)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_DEB_PACKAGE_NAME vidmoor)
set(CPACK_DEBIAN_DEB_FILE_NAME vidmoor_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# What the programs link (Qt, libsodium, the C++ runtime) comes from dpkg-shlibdeps; what they
# load at run time from LibAV/ is named here: Debian 12's FFmpeg 5.1 and SDL2.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libavcodec59, libavcodec-extra59, libavformat59, libavutil57, libavfilter8, libavdevice59, libswscale6, libswresample4, libsdl2-2.0-0")
include(CPack)
