# The Debian package's own documents, made in build/docs/ from what the tree
# holds once: the copyright file from LICENSE, the changelog from
# packaging/changelog.in with the project's version.
set(DDCEDID_PACKAGE_CONTACT "The ddcedid developers <ddcedid-devel@lists.ddcedid.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
if(NOT DDCEDID_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "DDCEDID_PACKAGE_CONTACT must read 'Name <address>', not '${DDCEDID_PACKAGE_CONTACT}'")
endif()

# copyright: LICENSE's copyright line, and its text below the title as the
# Expat licence, each line indented by one space and blank lines as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ddcedid_copyright REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" ddcedid_copyright "${ddcedid_copyright}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" start)
if(NOT ddcedid_copyright OR start LESS 0)
  message(FATAL_ERROR "LICENSE has no copyright line or no MIT licence text")
endif()
string(SUBSTRING "${license}" ${start} -1 license)
string(STRIP "${license}" license)
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n" "\n " ddcedid_license_text " ${license}")
configure_file(packaging/copyright.in ${ddcedid_docs}/copyright @ONLY)

# changelog: dated by SOURCE_DATE_EPOCH when set (a reproducible build),
# otherwise by the configure.
string(TIMESTAMP ddcedid_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.in ${ddcedid_docs}/changelog @ONLY)
ddcedid_gzip(${ddcedid_docs}/changelog)
