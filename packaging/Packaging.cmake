# The Debian package: `cmake --build build --target package` (or scripts/package) writes
# build/brindle_VERSION_ARCH.deb from what `cmake --install` puts in place, with the man page, the
# AppStream metadata, the changelog and the copyright file a desktop package carries.
include(GNUInstallDirs)

set(BRINDLE_HOMEPAGE "https://quessly.vantorell.com/brindle" CACHE STRING "The publisher's page for Brindle")
set(PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(BRINDLE_ID com.vantorell.quessly.brindle)

# The man page is made from the program's own --help, so the two never disagree.
find_program(HELP2MAN help2man REQUIRED)
add_custom_command(
    OUTPUT ${PACKAGING_DIR}/brindle.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_DIR}
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
            "--name=time, mileage, invoices and expenses for the self-employed"
            --version-string=${PROJECT_VERSION} --output=${PACKAGING_DIR}/brindle.1 $<TARGET_FILE:brindle>
    COMMAND gzip -9nf ${PACKAGING_DIR}/brindle.1
    DEPENDS brindle
    COMMENT "Making the manual page")
add_custom_command(
    OUTPUT ${PACKAGING_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_DIR}
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${PACKAGING_DIR}/changelog.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
add_custom_target(package_documents ALL DEPENDS ${PACKAGING_DIR}/brindle.1.gz ${PACKAGING_DIR}/changelog.gz)

install(FILES ${PACKAGING_DIR}/brindle.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_DIR}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(packaging/${BRINDLE_ID}.metainfo.xml.in ${PACKAGING_DIR}/${BRINDLE_ID}.metainfo.xml @ONLY)
install(FILES ${PACKAGING_DIR}/${BRINDLE_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time, mileage, invoices and expenses for the self-employed")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brindle developers <brindle@vantorell.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BRINDLE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION
    "Brindle is a local-first desktop application for self-employed people in
the United Kingdom. Log the time worked and the miles driven for each
client, raise numbered invoices from unbilled work and follow them to paid,
record business expenses with receipt photos, and read income and Self
Assessment (SA103) figures for each financial year. Everything is stored on
the user's own machine.")
# Dependencies come from the shared libraries the programs use, never from a list kept by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Google sign-in keeps its tokens in the Secret Service, which a keyring daemon provides.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gnome-keyring)
# The package leaves the update check out: see no_update_check.cmake.
set(CPACK_BRINDLE_UPDATE_URL "${BRINDLE_UPDATE_URL}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/no_update_check.cmake)
include(CPack)
