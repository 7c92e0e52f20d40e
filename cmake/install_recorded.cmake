# cmake -DBUILD_DIR=... -DCMAKE_INSTALL_PREFIX=... -DMANIFEST=...
#       [-DCMAKE_INSTALL_DO_STRIP=1] -P install_recorded.cmake
# What `cmake --install BUILD_DIR` does, with the list of the installed
# files written to MANIFEST (tools/install-tree) rather than only to
# BUILD_DIR/install_manifest.txt, which any other install from the same
# build (a test's, say) may overwrite meanwhile.
include(${BUILD_DIR}/cmake_install.cmake)
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" files)
file(WRITE ${MANIFEST} "${files}\n")
