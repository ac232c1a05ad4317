# The Debian package of the installed tree: `cpack -G DEB` in a build folder (the release build
# for a real package). Its dependencies on shared libraries come from the programs themselves
# (dpkg-shlibdeps); what they open by name when first needed (the image codecs, libheif,
# Tesseract, Qt's SVG plugin) and the OCR language data and fonts they read are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vellumark developers")
set(CPACK_PACKAGE_CONTACT "Vellumark developers <maintainers@vellumark.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn bank and card statements into checked spreadsheets")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vellumark reads bank and card statements (PDFs with a text layer, scanned
or photographed pages) entirely on this machine, extracts their transactions,
checks balances, totals and dates, and exports checked spreadsheets. It
includes the desktop program vellumark and the command-line reader vx-extract.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The bundled ONNX Runtime satisfies the programs' need for it; dpkg-shlibdeps looks there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/vellumark-${PROJECT_VERSION}-Linux/usr/${VX_INSTALL_LIBDIR})
# Libraries opened when first needed (image codecs, the OCR engine, the cryptography library)
# are not seen by dpkg-shlibdeps: they are named here with the data the programs read.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libopencv-imgcodecs406, libheif1 (>= 1.4.0), libtesseract5 (>= 5.3.0), libssl3, libqt6svg6, tesseract-ocr-eng, tesseract-ocr-deu, tesseract-ocr-fra, tesseract-ocr-spa, tesseract-ocr-por, tesseract-ocr-vie, tesseract-ocr-osd, fonts-liberation")

# What every Debian package carries: its copyright and its changelog (a native package's, gzip
# without a time stamp), and the notes for the package checker on the bundled ONNX Runtime,
# which is the upstream build as published and carries its own copies of libraries.
set(vx_package_doc ${CMAKE_INSTALL_DATADIR}/doc/vellumark)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debian)
execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/debian/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${vx_package_doc})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vellumark)

include(CPack)
