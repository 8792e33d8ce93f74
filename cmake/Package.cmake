# The Debian package, made by CPack from an installation of this build (scripts/package):
# kestrova_<version>_<arch>.deb. Its dependencies are the libraries the programs link, as
# dpkg-shlibdeps finds them, plus polkit and pkexec for installing the filter service and
# nftables or iptables for its firewall rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrova maintainers <maintainers@kestrova.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "blocker of applications and websites")
set(CPACK_PACKAGE_DESCRIPTION
  "Kestrova blocks distracting applications and websites on a Linux desktop.
Each application or website gets a rule: windows of the day, weekdays and a
daily budget of minutes; whatever is outside them is blocked, with no unblock
button. A small root service refuses connections to blocked websites.")
# A Debian revision of its own: the package is made outside Debian's source packaging.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestrova.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The filter daemon sets its firewall rules with nft, or with iptables-restore where the
# kernel lacks nftables' queue expression.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "polkitd, pkexec, nftables | iptables")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package installs where this build says its files are.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(package_files ${CMAKE_BINARY_DIR}/package)
foreach(script prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/${script}
    ${package_files}/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_files}/prerm ${package_files}/postrm)

# Debian's documentation folder: the copyright (the fonts' and icons' licences with it)
# and a changelog, both as Debian policy names them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${package_files}/changelog @ONLY)
add_custom_command(
  OUTPUT ${package_files}/changelog.Debian.gz
  COMMAND gzip -9nc ${package_files}/changelog > ${package_files}/changelog.Debian.gz
  DEPENDS ${package_files}/changelog
  VERBATIM)
add_custom_target(kestrova_package_changelog ALL DEPENDS ${package_files}/changelog.Debian.gz)
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/kestrova)
# A licence's text as a copyright file's continuation lines: indented, an empty line " .".
function(kestrova_copyright_text variable file)
  file(READ ${file} text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")  # a run of empty lines
  string(REGEX REPLACE "\n" "\n " text "${text}")
  set(${variable} " ${text}" PARENT_SCOPE)
endfunction()
set(KESTROVA_FONT_COPYRIGHTS "")
foreach(font BricolageGrotesque GeistMono Onest)
  file(STRINGS ${PROJECT_SOURCE_DIR}/resources/fonts/OFL-${font}.txt first LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright " "" first "${first}")
  string(APPEND KESTROVA_FONT_COPYRIGHTS "\n ${first}")
endforeach()
kestrova_copyright_text(KESTROVA_OFL_TEXT ${PROJECT_SOURCE_DIR}/resources/fonts/OFL-Onest.txt)
kestrova_copyright_text(KESTROVA_ISC_TEXT ${PROJECT_SOURCE_DIR}/resources/icons/LICENSE-lucide.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${package_files}/copyright @ONLY)
install(FILES ${package_files}/copyright ${package_files}/changelog.Debian.gz
  DESTINATION ${doc_folder})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestrova)

# A manual page for each program, with the paths and names this build installs.
set(manual_pages "")
foreach(page kestrova.1 kestrova-widget.1 kestrova-browser-host.1 kestrova-filter.8)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page} ${package_files}/man/${page} @ONLY)
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  add_custom_command(
    OUTPUT ${package_files}/man/${page}.gz
    COMMAND gzip -9nc ${package_files}/man/${page} > ${package_files}/man/${page}.gz
    DEPENDS ${package_files}/man/${page}
    VERBATIM)
  list(APPEND manual_pages ${package_files}/man/${page}.gz)
  install(FILES ${package_files}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(kestrova_manual_pages ALL DEPENDS ${manual_pages})

include(CPack)
