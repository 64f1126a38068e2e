# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged files before it packs them: Debian keeps the programs of its games
# section in /usr/games, where cmake --install puts them in bin/; the package alone carries its
# menu entry for that place and its lintian overrides.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs "${staged}/bin/*")
file(MAKE_DIRECTORY "${staged}/games")
foreach(program IN LISTS programs)
    get_filename_component(name "${program}" NAME)
    file(RENAME "${program}" "${staged}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${staged}/bin")
# Its menu entry starts the program where the package puts it.
get_filename_component(entry_name "${CPACK_ZENDRIX_DESKTOP_ENTRY}" NAME)
file(COPY_FILE "${CPACK_ZENDRIX_DESKTOP_ENTRY}" "${staged}/share/applications/${entry_name}")
# What lintian is told about the package, where it looks for it.
file(MAKE_DIRECTORY "${staged}/share/lintian/overrides")
file(COPY_FILE "${CPACK_ZENDRIX_LINTIAN_OVERRIDES}" "${staged}/share/lintian/overrides/zendrix")
