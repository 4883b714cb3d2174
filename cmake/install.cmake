# make install: the program, its fonts with their licences, and its manual page.
# (borvante-fnt and its page are installed by tools/CMakeLists.txt.)
include(GNUInstallDirs)

# The program finds its data from its own file, <bin>/../share/borvante, in an installed
# tree as in the build tree; so the data goes beside the bin directory, whatever
# CMAKE_INSTALL_DATADIR says.
get_filename_component(BORVANTE_INSTALL_PREFIX_PART "${CMAKE_INSTALL_BINDIR}" DIRECTORY)
if(BORVANTE_INSTALL_PREFIX_PART STREQUAL "")
  set(BORVANTE_INSTALL_DATADIR share/borvante)
else()
  set(BORVANTE_INSTALL_DATADIR ${BORVANTE_INSTALL_PREFIX_PART}/share/borvante)
endif()

install(TARGETS borvante RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The Terminus fonts are under the OFL, which must travel with them: licences and the
# README that says which font is under which go along.
file(GLOB BORVANTE_INSTALL_FONTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fonts/*.FNT)
file(GLOB BORVANTE_INSTALL_LICENCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fonts/LICENSE-*.txt)
install(FILES ${BORVANTE_INSTALL_FONTS} ${BORVANTE_INSTALL_LICENCES} ${CMAKE_SOURCE_DIR}/fonts/README.md
        DESTINATION ${BORVANTE_INSTALL_DATADIR})

install(FILES ${CMAKE_SOURCE_DIR}/man/borvante.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
