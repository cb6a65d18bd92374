# What an installation and the Debian package hold besides the program: the
# manual pages, compressed; the license as the package's copyright file; the
# package's changelog; the README and the examples; the bash completion of
# both programs. Then the CPack settings of the Debian package.

# Every manual page of the project, by its source file in the top folder.
set(QEV_MAN_PAGES qev.1 qevtool.1)

set(QEV_PACKAGE_MAINTAINER "QEV developers <qev-maintainers@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

find_program(QEV_GZIP gzip REQUIRED)

# Compressed with the highest level and without the name and time of the
# source file, so that the same page gives the same bytes in every build.
set(qev_compressed_docs)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man ${PROJECT_BINARY_DIR}/doc)
function(qev_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${QEV_GZIP} -9nc ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${source}"
                     VERBATIM)
  set(qev_compressed_docs ${qev_compressed_docs} ${output} PARENT_SCOPE)
endfunction()

foreach(page IN LISTS QEV_MAN_PAGES)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  qev_gzip(${PROJECT_SOURCE_DIR}/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The changelog of a package whose version has no Debian revision is
# changelog.gz, in the Debian changelog format.
qev_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(docs ALL DEPENDS ${qev_compressed_docs})

# The README, and beside it the example lists and TAG files, which the
# manual pages' examples use.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The bash completion, one file a program named as the program, where
# bash-completion looks for it when the command is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/qev ${PROJECT_SOURCE_DIR}/packaging/bash-completion/qevtool
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The copyright file in the machine-readable form, the license text taken
# from LICENSE: each line indented by one blank, an empty line written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE qev_license)
string(STRIP "${qev_license}" qev_license)
string(REGEX REPLACE "\n\n" "\n.\n" qev_license "${qev_license}")
string(REGEX REPLACE "\n" "\n " qev_license "${qev_license}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: qev

Files: *
Copyright: 2026 the QEV developers
License: Expat
 ${qev_license}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME qev)
set(CPACK_PACKAGE_VENDOR "the QEV developers")
set(CPACK_PACKAGE_CONTACT "${QEV_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter for TAG lists and indexes of a text search system")
set(CPACK_PACKAGE_DESCRIPTION "QEV reads a list file of the text search system and writes it again as a
TAG list or an index, in the text form or in the binary form: the batch
search list, or the index grouped by the hash of its keys. On request it
reads the text files that the list points into and turns every line number
into a byte offset, or every byte offset into a line number.

The lists are Shift-JIS text with CR LF line ends; the console messages
are Japanese, shown in UTF-8 on a UTF-8 terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
