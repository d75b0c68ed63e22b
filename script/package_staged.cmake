# Run by CPack on the files it has staged for a package, before packing
# them.
#
# The lintian overrides (why the panel's layout breaks Debian's rules) go
# into the .deb only, the licence texts into the .rpm only.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(COPY_FILE "${CPACK_QX_SOURCE_DIR}/dist/lintian-overrides" "${overrides}/qx-isp-plugin")
  file(CHMOD "${overrides}/qx-isp-plugin" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# The licence texts that the copyright file refers to go into the .rpm:
# a Debian system has them in /usr/share/common-licenses, the hosts the
# .rpm serves do not.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(licenses "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/licenses/qx-isp-plugin")
  file(MAKE_DIRECTORY "${licenses}")
  file(COPY_FILE "${CPACK_QX_SOURCE_DIR}/LICENSE" "${licenses}/LICENSE")
  file(COPY_FILE /usr/share/common-licenses/LGPL-2.1 "${licenses}/LGPL-2.1")
  file(CHMOD "${licenses}/LICENSE" "${licenses}/LGPL-2.1"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# Each file gets the present time, which rpm then clamps to
# SOURCE_DATE_EPOCH (and the deb generator sets to it): a file's time no
# longer depends on when the checkout last changed it.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
  file(TOUCH_NOCREATE "${path}")
endforeach()
