# Makes the Debian package from the main build tree with Debian's own tools:
# installs the tree into a staging folder (stripped), lets dpkg-shlibdeps
# compute the dependencies from the binaries, dpkg-gencontrol write the
# control file, and dpkg-deb build the archive. Run by the build (target
# debian_package) as
#
#   cmake -DBUILD_DIR= -DSOURCE_DIR= -DSTAGE= -DOUTPUT= -DPRIVATE_DIR=
#         -DVERSION= -DRECOMMENDED="files..." -P build-deb.cmake
#
# SOURCE_DIR holds debian/control and debian/changelog; PRIVATE_DIR is the
# package's library folder below the staging root; RECOMMENDED names the
# libraries there whose own dependencies are only recommended (the
# spreadsheet server: the export is optional, and without its libraries the
# class is simply not creatable).
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "build-deb: failed (${failed}): ${command}")
  endif()
endfunction()

file(REMOVE_RECURSE "${STAGE}")
# Each file it installs is no news; a failure says all.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND}
    --install "${BUILD_DIR}" --strip
  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "build-deb: installing into ${STAGE} failed (${failed}):\n${said}")
endif()

# Every binary: programs in usr/bin, libraries in the package's folder.
file(GLOB programs RELATIVE "${STAGE}" "${STAGE}/usr/bin/*")
file(GLOB libraries RELATIVE "${STAGE}" "${STAGE}/${PRIVATE_DIR}/*.so")
set(required ${programs})
set(recommended "")
foreach(library IN LISTS libraries)
  get_filename_component(name "${library}" NAME)
  if(name IN_LIST RECOMMENDED)
    list(APPEND recommended "${STAGE}/${library}")
  else()
    list(APPEND required "${library}")
  endif()
endforeach()
list(TRANSFORM required PREPEND "${STAGE}/")

# As Debian strips: the compiler's notes in .comment and .note go too.
foreach(binary IN LISTS required recommended)
  run(strip --remove-section=.comment --remove-section=.note "${binary}")
endforeach()

file(MAKE_DIRECTORY "${STAGE}/DEBIAN")
file(REMOVE "${SOURCE_DIR}/debian/substvars")
# STAGE is debian/torvane below SOURCE_DIR: the libraries the programs find
# there through their run path are the package's own, no dependency.
set(shlibdeps dpkg-shlibdeps -Tdebian/substvars -dDepends ${required})
if(recommended)
  list(APPEND shlibdeps -dRecommends ${recommended})
endif()
# Its warnings that the package's own two unversioned libraries have no
# name and version to look up are no news: they are no dependency. Every
# other word it says is passed on.
execute_process(COMMAND ${shlibdeps} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed
  ERROR_VARIABLE said)
string(REGEX REPLACE
  "dpkg-shlibdeps: warning: can't extract name and version from library name 'libplatform_(com|registry)\\.so'\n"
  "" said "${said}")
if(NOT said STREQUAL "")
  message(NOTICE "${said}")
endif()
if(failed)
  message(FATAL_ERROR "build-deb: dpkg-shlibdeps failed (${failed})")
endif()
# No maintainer scripts, so nothing of debhelper's own.
file(APPEND "${SOURCE_DIR}/debian/substvars" "misc:Depends=\n")
run(dpkg-gencontrol -ptorvane "-v${VERSION}" -Tdebian/substvars "-P${STAGE}" -fdebian/files)

# The files' checksums, as dpkg --verify and debsums read them.
file(GLOB_RECURSE files RELATIVE "${STAGE}" "${STAGE}/usr/*")
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(MD5 "${STAGE}/${file}" sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${STAGE}/DEBIAN/md5sums" "${sums}")
file(CHMOD "${STAGE}/DEBIAN/md5sums" "${STAGE}/DEBIAN/control"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(REMOVE "${OUTPUT}")
run(dpkg-deb --root-owner-group -Zxz --build "${STAGE}" "${OUTPUT}")
