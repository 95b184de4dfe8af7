# Run by CPack once the packages are made, before it copies the zip to its
# folder (CPACK_OUTPUT_FILE_PREFIX): writes <package>.sha256 there, beside the
# zip and the installer package, as `sha256sum` writes it ("<hash>  <file
# name>"), so `sha256sum -c` checks a download in its folder.
foreach(package IN LISTS CPACK_PACKAGE_FILES ITEMS "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_LUMARET_MSI_FILE_NAME}")
    file(SHA256 "${package}" hash)
    get_filename_component(name "${package}" NAME)
    file(WRITE "${CPACK_OUTPUT_FILE_PREFIX}/${name}.sha256" "${hash}  ${name}\n")
    message(STATUS "Checksum: ${CPACK_OUTPUT_FILE_PREFIX}/${name}.sha256")
endforeach()
