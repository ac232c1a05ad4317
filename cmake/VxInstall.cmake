# Where `cmake --install` puts the programs and their resources (GNU layout):
#   bin/                       vellumark, vx-extract
#   lib/<multiarch>/vellumark/ ONNX Runtime, which the programs open by its path
#   share/vellumark/           templates/, ppocr/, the acknowledgements, the sample statement, icons/
#   share/applications/        the desktop entry, named by the application's id
#   share/metainfo/            the software centre's description, named the same
#   share/icons/hicolor/       the program's icon
#   share/man/man1/            the manual pages of both programs
# The programs find share/vellumark relative to their own folder, wherever the tree is installed.
include(GNUInstallDirs)

# The desktop entry's name and the software centre's id, in reverse-domain form.
set(VX_APPLICATION_ID invalid.vellumark.Vellumark)

set(VX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vellumark)
# The private libraries go in the architecture's own folder: only the programs look there,
# so the dynamic loader's cache needs no refresh when they are installed.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
  set(VX_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/vellumark)
else()
  set(VX_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vellumark)
endif()
file(RELATIVE_PATH VX_INSTALLED_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vellumark)
file(RELATIVE_PATH VX_PRIVATE_LIBRARIES_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VX_INSTALL_LIBDIR})

# Installs a program into bin/; it finds the private libraries at VX_PRIVATE_LIBRARIES_FROM_PROGRAM
# from its own folder.
function(vx_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# The manual pages, compressed as the system's are (gzip without a time stamp); an edited page
# is compressed again at the next configure.
function(vx_install_manual_pages)
  set(compressed)
  foreach(page IN LISTS ARGN)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} COPYONLY)
    execute_process(COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/man/${page}
                    OUTPUT_FILE ${CMAKE_BINARY_DIR}/man/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  endforeach()
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
