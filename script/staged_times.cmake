# Run by CPack on the files it has staged for a package, before packing
# them: each gets the present time, which rpm then clamps to
# SOURCE_DATE_EPOCH (and the deb generator sets to it). A file's time no
# longer depends on when the checkout last changed it.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
  file(TOUCH_NOCREATE "${path}")
endforeach()
