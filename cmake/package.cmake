# The release packages: a zip a user downloads, lumaret-<version>-win64.zip or
# -win32.zip, holding the two programs, the demo picture folders and a read-me;
# the Windows Installer package of the same files, lumaret-<version>-x64.msi or
# -x86.msi; a SHA-256 checksum file beside each; and the winget and Scoop
# manifests of them in manifests/. Made by the `package` target. With a
# certificate (LUMARET_SIGN_PFX) the programs and the installer package are
# signed.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(LUMARET_PACKAGE_ARCH win64)
    set(LUMARET_MSI_ARCH x64)
else()
    set(LUMARET_PACKAGE_ARCH win32)
    set(LUMARET_MSI_ARCH x86)
endif()
set(LUMARET_PACKAGE_FILE_NAME lumaret-${PROJECT_VERSION}-${LUMARET_PACKAGE_ARCH})
set(LUMARET_MSI_FILE_NAME lumaret-${PROJECT_VERSION}-${LUMARET_MSI_ARCH}.msi)

# Signing: the certificate with its private key as a PKCS#12 file, and a file
# whose first line is its password, so that the password itself is neither
# kept in this cache nor shown on a command line. Keep both outside the source
# tree; never commit them.
set(LUMARET_SIGN_PFX "" CACHE FILEPATH
    "PKCS#12 file (certificate and private key) the package target signs the programs and installer packages with; empty: unsigned")
set(LUMARET_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File whose first line is the password of LUMARET_SIGN_PFX")
set(LUMARET_SIGN_TIMESTAMP_URL "" CACHE STRING "Time-stamp server (RFC 3161) for the signatures; empty: no time stamp")
set(LUMARET_DOWNLOAD_URL "https://www.morvane.example/lumaret/download/${PROJECT_VERSION}" CACHE STRING
    "Where the release files are downloaded from, as the winget and Scoop manifests name them")
if(LUMARET_SIGN_PFX AND NOT LUMARET_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR "LUMARET_SIGN_PFX needs LUMARET_SIGN_PASSWORD_FILE, a file whose first line is its password")
endif()
if(LUMARET_SIGN_PFX)
    message(STATUS "Release packages: signed with ${LUMARET_SIGN_PFX}")
else()
    message(STATUS "Release packages: unsigned (no LUMARET_SIGN_PFX given)")
endif()

install(TARGETS lumaret lumaret-cli RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/Photos ${CMAKE_SOURCE_DIR}/assets/Images DESTINATION .)
# Notepad before Windows 10 shows a file without CR LF line ends as one line.
configure_file(${CMAKE_SOURCE_DIR}/docs/package-readme.txt.in ${CMAKE_BINARY_DIR}/package/ReadMe.txt
    @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/ReadMe.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Lumaret)
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${LUMARET_PACKAGE_FILE_NAME})
# What the scripts below take from the build.
set(CPACK_LUMARET_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_LUMARET_MSI_ARCH ${LUMARET_MSI_ARCH})
set(CPACK_LUMARET_MSI_FILE_NAME ${LUMARET_MSI_FILE_NAME})
set(CPACK_LUMARET_SIGN_PFX "${LUMARET_SIGN_PFX}")
set(CPACK_LUMARET_SIGN_PASSWORD_FILE "${LUMARET_SIGN_PASSWORD_FILE}")
set(CPACK_LUMARET_SIGN_TIMESTAMP_URL "${LUMARET_SIGN_TIMESTAMP_URL}")
set(CPACK_LUMARET_DOWNLOAD_URL "${LUMARET_DOWNLOAD_URL}")
# Before the zip is made: the programs in its folder are signed. After: the
# installer package is made of the same folder and signed, then the checksums
# and the manifests are written.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_sign_programs.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_msi.cmake ${CMAKE_SOURCE_DIR}/cmake/package_checksum.cmake
    ${CMAKE_SOURCE_DIR}/cmake/package_manifests.cmake)
include(CPack)
