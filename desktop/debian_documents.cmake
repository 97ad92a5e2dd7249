# Run by CPack while it stages the package (CPACK_INSTALL_SCRIPTS): what Debian asks of every
# package's documentation folder, the copyright (the LICENSE, in Debian's machine-readable form)
# and the changelog, packed.
# CPack stages the package in DESTDIR below its own prefix; without them (not run by CPack) this
# writes nothing.
if(NOT DEFINED ENV{DESTDIR} OR NOT DEFINED CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR "debian_documents.cmake is run by cpack only")
endif()
set(doc $ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})

file(READ ${CPACK_KOVIR_LICENSE} license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\nCopyright [^\n]*\n\n" "" terms "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" terms " ${terms}")
file(WRITE ${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${holder}
License: Expat
${terms}")

execute_process(COMMAND date -u -R -d ${CPACK_KOVIR_RELEASE_DATE} OUTPUT_VARIABLE day
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${doc}/changelog
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * The first release.

 -- ${CPACK_PACKAGE_CONTACT}  ${day}
")
execute_process(COMMAND gzip -9 -n -f ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
