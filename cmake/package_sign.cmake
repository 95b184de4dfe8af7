# lumaret_sign(<file>): signs the file in place with Authenticode (SHA-256)
# when the build names a certificate (CPACK_LUMARET_SIGN_PFX), with a time
# stamp when it names a time-stamp server; without a certificate it does
# nothing. The password is read from its file by osslsigncode itself.
function(lumaret_sign file)
    if(NOT CPACK_LUMARET_SIGN_PFX)
        return()
    endif()
    if(NOT EXISTS "${CPACK_LUMARET_SIGN_PFX}")
        message(FATAL_ERROR "The signing certificate ${CPACK_LUMARET_SIGN_PFX} is not there")
    endif()
    if(NOT EXISTS "${CPACK_LUMARET_SIGN_PASSWORD_FILE}")
        message(FATAL_ERROR "LUMARET_SIGN_PASSWORD_FILE names no file ('${CPACK_LUMARET_SIGN_PASSWORD_FILE}')")
    endif()
    find_program(LUMARET_OSSLSIGNCODE osslsigncode REQUIRED)
    set(timestamp)
    if(CPACK_LUMARET_SIGN_TIMESTAMP_URL)
        set(timestamp -ts "${CPACK_LUMARET_SIGN_TIMESTAMP_URL}")
    endif()
    get_filename_component(name "${file}" NAME)
    file(REMOVE "${file}.signed")
    execute_process(
        COMMAND "${LUMARET_OSSLSIGNCODE}" sign -pkcs12 "${CPACK_LUMARET_SIGN_PFX}"
            -readpass "${CPACK_LUMARET_SIGN_PASSWORD_FILE}" -h sha256 -n Lumaret
            -i https://www.morvane.example/lumaret/ ${timestamp} -in "${file}" -out "${file}.signed"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        file(REMOVE "${file}.signed")
        message(FATAL_ERROR "Signing ${name} failed: ${output}")
    endif()
    file(RENAME "${file}.signed" "${file}")
    message(STATUS "Signed: ${name}")
endfunction()
