# cmake -DIN= -DRELEASES= -DOUT= -P metainfo.cmake: the AppStream metadata
# with the release list made from CHANGELOG.md.
file(READ "${RELEASES}" TORVANE_APPSTREAM_RELEASES)
configure_file("${IN}" "${OUT}" @ONLY)
