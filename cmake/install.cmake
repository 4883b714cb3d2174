# SPDX-License-Identifier: MIT
# make install: the programs, their fonts, the licences and the manual pages.
# (borvante-fnt and borvante-banner are installed by tools/CMakeLists.txt.)
include(GNUInstallDirs)

# The program finds its data from its own file, <bin>/../share/borvante, in an installed
# tree as in the build tree; so the data goes beside the bin directory, whatever
# CMAKE_INSTALL_DATADIR says.
get_filename_component(BORVANTE_INSTALL_PREFIX_PART "${CMAKE_INSTALL_BINDIR}" DIRECTORY)
if(BORVANTE_INSTALL_PREFIX_PART STREQUAL "")
  set(BORVANTE_INSTALL_SHARE share)
else()
  set(BORVANTE_INSTALL_SHARE ${BORVANTE_INSTALL_PREFIX_PART}/share)
endif()
set(BORVANTE_INSTALL_DATADIR ${BORVANTE_INSTALL_SHARE}/borvante)
set(BORVANTE_INSTALL_DOCDIR ${BORVANTE_INSTALL_SHARE}/doc/borvante)

install(TARGETS borvante RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB BORVANTE_INSTALL_FONTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fonts/*.FNT)
install(FILES ${BORVANTE_INSTALL_FONTS} DESTINATION ${BORVANTE_INSTALL_DATADIR})

# The code's licence, the fonts' own licences (the OFL must travel with the Terminus fonts)
# and the README that says which font is under which.
file(GLOB BORVANTE_INSTALL_LICENCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fonts/LICENSE-*.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${BORVANTE_INSTALL_LICENCES}
        DESTINATION ${BORVANTE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/fonts/README.md DESTINATION ${BORVANTE_INSTALL_DOCDIR} RENAME README.fonts.md)

# English pages in man1, the Spanish ones in es/man1.
file(GLOB BORVANTE_MAN_EN CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
file(GLOB BORVANTE_MAN_ES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/es/*.1)
install(FILES ${BORVANTE_MAN_EN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${BORVANTE_MAN_ES} DESTINATION ${CMAKE_INSTALL_MANDIR}/es/man1)
