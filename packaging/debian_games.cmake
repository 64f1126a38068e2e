# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged files before it packs them: Debian keeps the programs of its games
# section in /usr/games, where cmake --install puts them in bin/.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs "${staged}/bin/*")
file(MAKE_DIRECTORY "${staged}/games")
foreach(program IN LISTS programs)
    get_filename_component(name "${program}" NAME)
    file(RENAME "${program}" "${staged}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${staged}/bin")
# Its menu entry starts the program where the package puts it.
file(COPY_FILE "${CPACK_ZENDRIX_DESKTOP_ENTRY}" "${staged}/share/applications/zendrix.desktop")
