# The Chromium add-on's signing key decides its id: the manifest's `key`, the id the host
# manifests allow and the packed .crx's signature all follow from it. The key stays outside
# the repository; without one the build tree makes a throwaway key of its own, so
# development and CI builds work (their id differs from a release's).
set(KESTROVA_CHROMIUM_KEY "" CACHE FILEPATH
  "PEM private key the Chromium add-on is signed with (kept outside the repository); empty: a throwaway key in the build tree")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import cryptography"
  RESULT_VARIABLE crypto_missing OUTPUT_QUIET ERROR_QUIET)
if(crypto_missing)
  message(FATAL_ERROR "Python's cryptography module is missing (scripts/install-deps installs python3-cryptography)")
endif()

set(KESTROVA_CHROMIUM_ADDON_TOOL ${PROJECT_SOURCE_DIR}/scripts/browser/chromium-addon)
if(KESTROVA_CHROMIUM_KEY)
  if(NOT EXISTS ${KESTROVA_CHROMIUM_KEY})
    message(FATAL_ERROR "KESTROVA_CHROMIUM_KEY names ${KESTROVA_CHROMIUM_KEY}, which does not exist")
  endif()
  set(KESTROVA_CHROMIUM_SIGNING_KEY ${KESTROVA_CHROMIUM_KEY})
else()
  set(KESTROVA_CHROMIUM_SIGNING_KEY ${CMAKE_BINARY_DIR}/chromium-throwaway-key.pem)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${KESTROVA_CHROMIUM_ADDON_TOOL}
      throwaway-key ${KESTROVA_CHROMIUM_SIGNING_KEY}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not make a throwaway key for the Chromium add-on")
  endif()
endif()
execute_process(COMMAND ${Python3_EXECUTABLE} ${KESTROVA_CHROMIUM_ADDON_TOOL}
    identity ${KESTROVA_CHROMIUM_SIGNING_KEY}
  OUTPUT_VARIABLE identity RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not read the Chromium add-on's signing key")
endif()
string(REPLACE "\n" ";" identity "${identity}")
list(GET identity 0 KESTROVA_CHROMIUM_PUBLIC_KEY)
list(GET identity 1 KESTROVA_CHROMIUM_EXTENSION_ID)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTROVA_CHROMIUM_SIGNING_KEY})

# The version Chromium is told when it installs the packed add-on must be the manifest's.
set(chromium_manifest_source ${PROJECT_SOURCE_DIR}/resources/browser-extension/chromium/manifest.json.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${chromium_manifest_source})
file(READ ${chromium_manifest_source} chromium_manifest)
string(JSON KESTROVA_CHROMIUM_ADDON_VERSION GET "${chromium_manifest}" version)
message(STATUS "Chromium add-on ${KESTROVA_CHROMIUM_EXTENSION_ID} ${KESTROVA_CHROMIUM_ADDON_VERSION}")
