# Where `cmake --install` puts the programs and their resources (GNU layout):
#   bin/                     vellumark, vx-extract
#   lib/vellumark/           ONNX Runtime, found through the programs' RPATH
#   share/vellumark/         templates/, ppocr/, the acknowledgements, the sample statement, icons/
#   share/applications/      vellumark.desktop
#   share/icons/hicolor/     the program's icon
# The programs find share/vellumark relative to their own folder, wherever the tree is installed.
include(GNUInstallDirs)

set(VX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vellumark)
set(VX_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vellumark)
file(RELATIVE_PATH VX_INSTALLED_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vellumark)
file(RELATIVE_PATH vx_private_libraries_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/vellumark)

# Installs a program into bin/, reaching the private libraries through its RPATH.
function(vx_install_program target)
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${vx_private_libraries_from_program}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
