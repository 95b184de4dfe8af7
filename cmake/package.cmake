# The release package: a zip a user downloads, lumaret-<version>-win64.zip or
# -win32.zip, holding the two programs, the demo picture folders and a read-me,
# with a SHA-256 checksum file beside it. Made by the `package` target.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(LUMARET_PACKAGE_ARCH win64)
else()
    set(LUMARET_PACKAGE_ARCH win32)
endif()
set(LUMARET_PACKAGE_FILE_NAME lumaret-${PROJECT_VERSION}-${LUMARET_PACKAGE_ARCH})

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
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_checksum.cmake)
include(CPack)
