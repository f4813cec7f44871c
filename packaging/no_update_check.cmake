# Run by CPack before it makes the Debian package. Debian users get new versions from their package
# manager, so the packaged program must never look for updates itself.
if(NOT "${CPACK_BRINDLE_UPDATE_URL}" STREQUAL "")
    message(FATAL_ERROR "The Debian package is built without BRINDLE_UPDATE_URL; "
                        "this build directory sets it to ${CPACK_BRINDLE_UPDATE_URL}")
endif()
