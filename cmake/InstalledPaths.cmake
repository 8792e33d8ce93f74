# Every path an installed Kestrova names (the programs, the filter's setup helper, its unit
# template and polkit policy) follows the install prefix the build is configured with.
# The header and the files that carry them are written into the build tree.
include(GNUInstallDirs)

set(KESTROVA_INSTALLED_APPLICATION ${CMAKE_INSTALL_FULL_BINDIR}/kestrova)
set(KESTROVA_INSTALLED_DAEMON ${CMAKE_INSTALL_FULL_SBINDIR}/kestrova-filter)
set(KESTROVA_INSTALLED_HELPER ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kestrova/kestrova-filter-setup)
set(KESTROVA_INSTALLED_UNIT_TEMPLATE ${CMAKE_INSTALL_FULL_DATADIR}/kestrova/kestrova-filter.service)
# polkitd reads actions from its own data folder only; an installation elsewhere needs a link.
set(KESTROVA_INSTALLED_POLICY ${CMAKE_INSTALL_FULL_DATADIR}/polkit-1/actions/org.kestrova.filter.policy)
# The application's data (the packed Chromium add-on) as the programs reach it, so that an
# installation at any prefix finds its own.
file(RELATIVE_PATH KESTROVA_DATA_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/kestrova)
set(KESTROVA_INSTALLED_CHROMIUM_ADDON ${CMAKE_INSTALL_FULL_DATADIR}/kestrova/kestrova-chromium.crx)
set(KESTROVA_FILTER_SETTINGS ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/kestrova-filter)

set(KESTROVA_INSTALLED_FILES ${CMAKE_BINARY_DIR}/installed)
# Beside the platform library's other generated headers, whose folder its users include.
set(KESTROVA_GENERATED_HEADERS ${CMAKE_BINARY_DIR}/src/platform/generated)
configure_file(${PROJECT_SOURCE_DIR}/src/platform/linux/InstalledPaths.h.in
  ${KESTROVA_GENERATED_HEADERS}/platform/linux/InstalledPaths.h @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/kestrova-filter.service.in
  ${KESTROVA_INSTALLED_FILES}/kestrova-filter.service @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/filter/kestrova-filter-setup.in
  ${KESTROVA_INSTALLED_FILES}/kestrova-filter-setup @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${PROJECT_SOURCE_DIR}/resources/filter/org.kestrova.filter.policy.in
  ${KESTROVA_INSTALLED_FILES}/org.kestrova.filter.policy @ONLY)

# For the daemon, which does not link the platform library.
add_library(kestrova_installed_paths INTERFACE)
target_include_directories(kestrova_installed_paths INTERFACE ${KESTROVA_GENERATED_HEADERS})
