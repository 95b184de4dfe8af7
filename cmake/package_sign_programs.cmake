# Run by CPack once the files are in the package's folder, before the zip is
# made: signs the two programs there (the zip and the installer package are
# both made of this folder), or says that the release is unsigned.
include(${CPACK_LUMARET_SOURCE_DIR}/cmake/package_sign.cmake)
if(CPACK_LUMARET_SIGN_PFX)
    foreach(program lumaret.exe lumaret-cli.exe)
        lumaret_sign("${CPACK_TEMPORARY_DIRECTORY}/${program}")
    endforeach()
else()
    message(STATUS "Unsigned: no certificate given (LUMARET_SIGN_PFX and LUMARET_SIGN_PASSWORD_FILE); "
        "the programs and the installer package are not signed")
endif()
