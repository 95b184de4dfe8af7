# The winget and Scoop manifests of the release files, with the SHA-256 of
# each file as it is and the installer package's ProductCode read from it.
# Run by CPack after the checksums, for the packages of its build, into
# <output folder>/manifests; for a release of both architectures run it on
# the files of both builds:
#   cmake -DLUMARET_VERSION=1.23 -DLUMARET_DOWNLOAD_URL=https://... -DLUMARET_MANIFESTS_DIR=out \
#         "-DLUMARET_PACKAGES=build/win64/lumaret-1.23-win64.zip;build/win64/lumaret-1.23-x64.msi;..." \
#         -P cmake/package_manifests.cmake
if(CPACK_PACKAGE_VERSION)
    set(LUMARET_VERSION ${CPACK_PACKAGE_VERSION})
    set(LUMARET_DOWNLOAD_URL ${CPACK_LUMARET_DOWNLOAD_URL})
    set(LUMARET_MANIFESTS_DIR "${CPACK_OUTPUT_FILE_PREFIX}/manifests")
    set(LUMARET_PACKAGES ${CPACK_PACKAGE_FILES} "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_LUMARET_MSI_FILE_NAME}")
endif()
foreach(required LUMARET_VERSION LUMARET_DOWNLOAD_URL LUMARET_MANIFESTS_DIR LUMARET_PACKAGES)
    if(NOT ${required})
        message(FATAL_ERROR "package_manifests.cmake needs ${required}")
    endif()
endforeach()
set(id Morvane.Lumaret)
set(description "Makes Windows Photo Viewer the viewer for pictures again on Windows 8, 8.1, 10 and 11, and takes it back out")
set(homepage https://www.morvane.example/lumaret/)

# A property of an installer package, as its Property table holds it.
function(msi_property msi name out)
    execute_process(COMMAND msiinfo export "${msi}" Property OUTPUT_VARIABLE table RESULT_VARIABLE result)
    string(REGEX MATCH "\n${name}\t([^\r\n]*)" line "${table}")
    if(NOT result EQUAL 0 OR NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "${msi} has no ${name}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(installers "")
set(scoop_architectures "{}")
foreach(package IN LISTS LUMARET_PACKAGES)
    get_filename_component(name "${package}" NAME)
    file(SHA256 "${package}" hash)
    string(TOUPPER "${hash}" winget_hash)
    set(url "${LUMARET_DOWNLOAD_URL}/${name}")
    if(name MATCHES "^lumaret-${LUMARET_VERSION}-(x64|x86)\\.msi$")
        set(arch ${CMAKE_MATCH_1})
        msi_property("${package}" ProductCode product_code)
        msi_property("${package}" UpgradeCode upgrade_code)
        msi_property("${package}" ProductVersion product_version)
        string(APPEND installers
"- Architecture: ${arch}
  InstallerType: msi
  Scope: machine
  InstallerUrl: ${url}
  InstallerSha256: ${winget_hash}
  ProductCode: '${product_code}'
  InstallerSwitches:
    Silent: /qn
    SilentWithProgress: /qb
  UpgradeBehavior: install
  AppsAndFeaturesEntries:
  - DisplayName: Lumaret
    Publisher: Morvane
    DisplayVersion: ${product_version}
    ProductCode: '${product_code}'
    UpgradeCode: '${upgrade_code}'
")
    elseif(name MATCHES "^(lumaret-${LUMARET_VERSION}-win(64|32))\\.zip$")
        set(folder ${CMAKE_MATCH_1})
        if(CMAKE_MATCH_2 STREQUAL 64)
            set(arch x64)
            set(scoop_arch 64bit)
        else()
            set(arch x86)
            set(scoop_arch 32bit)
        endif()
        string(APPEND installers
"- Architecture: ${arch}
  InstallerType: zip
  NestedInstallerType: portable
  NestedInstallerFiles:
  - RelativeFilePath: ${folder}\\lumaret-cli.exe
    PortableCommandAlias: lumaret-cli
  InstallerUrl: ${url}
  InstallerSha256: ${winget_hash}
")
        set(entry "{}")
        string(JSON entry SET "${entry}" url "\"${url}\"")
        string(JSON entry SET "${entry}" hash "\"${hash}\"")
        string(JSON entry SET "${entry}" extract_dir "\"${folder}\"")
        string(JSON scoop_architectures SET "${scoop_architectures}" ${scoop_arch} "${entry}")
    else()
        message(FATAL_ERROR "${name} is not a release file of version ${LUMARET_VERSION}")
    endif()
endforeach()

set(winget "${LUMARET_MANIFESTS_DIR}/winget")
file(MAKE_DIRECTORY "${winget}")
set(header "# Made by the package target from the release files of Lumaret ${LUMARET_VERSION}.\n")
file(WRITE "${winget}/${id}.yaml" "${header}PackageIdentifier: ${id}
PackageVersion: '${LUMARET_VERSION}'
DefaultLocale: en-US
ManifestType: version
ManifestVersion: 1.6.0
")
file(WRITE "${winget}/${id}.locale.en-US.yaml" "${header}PackageIdentifier: ${id}
PackageVersion: '${LUMARET_VERSION}'
PackageLocale: en-US
Publisher: Morvane
PublisherUrl: https://www.morvane.example/
PackageName: Lumaret
PackageUrl: ${homepage}
License: Proprietary
ShortDescription: ${description}
Moniker: lumaret
ManifestType: defaultLocale
ManifestVersion: 1.6.0
")
file(WRITE "${winget}/${id}.installer.yaml" "${header}PackageIdentifier: ${id}
PackageVersion: '${LUMARET_VERSION}'
MinimumOSVersion: 6.2.9200.0
Installers:
${installers}ManifestType: installer
ManifestVersion: 1.6.0
")

set(scoop "{}")
string(JSON scoop SET "${scoop}" version "\"${LUMARET_VERSION}\"")
string(JSON scoop SET "${scoop}" description "\"${description}\"")
string(JSON scoop SET "${scoop}" homepage "\"${homepage}\"")
string(JSON scoop SET "${scoop}" license "\"Proprietary\"")
string(JSON scoop SET "${scoop}" architecture "${scoop_architectures}")
string(JSON scoop SET "${scoop}" bin "\"lumaret-cli.exe\"")
string(JSON scoop SET "${scoop}" shortcuts "[[\"lumaret.exe\", \"Lumaret\"]]")
file(MAKE_DIRECTORY "${LUMARET_MANIFESTS_DIR}/scoop")
file(WRITE "${LUMARET_MANIFESTS_DIR}/scoop/lumaret.json" "${scoop}\n")
message(STATUS "Manifests: ${winget}, ${LUMARET_MANIFESTS_DIR}/scoop/lumaret.json")
