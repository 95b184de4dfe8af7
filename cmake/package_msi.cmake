# Run by CPack once the zip is made: the Windows Installer package of the same
# folder (scripts/make-msi.sh), signed like the programs, written to the
# output folder beside the zip.
include(${CPACK_LUMARET_SOURCE_DIR}/cmake/package_sign.cmake)
set(msi "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_LUMARET_MSI_FILE_NAME}")
# The version resource's form (major.minor.0.0), which Add/Remove Programs shows.
execute_process(
    COMMAND "${CPACK_LUMARET_SOURCE_DIR}/scripts/make-msi.sh" ${CPACK_LUMARET_MSI_ARCH} "${CPACK_PACKAGE_VERSION}.0.0"
        "${CPACK_TEMPORARY_DIRECTORY}" "${msi}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The installer package ${CPACK_LUMARET_MSI_FILE_NAME} could not be made")
endif()
lumaret_sign("${msi}")
message(STATUS "Installer package: ${msi}")
