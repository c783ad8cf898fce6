# What `cmake --install` puts where, and what `cpack` packs.
#   Linux:   bin/okikae and share/man/man1/okikae.1 under the install prefix, and
#            bin/okikae-preview and share/man/man1/okikae-preview.1 when the build has it.
#   Windows: one folder in a zip that works by double-click: okikae.exe (and
#            okikae-preview.exe when the build has it) beside the example's reference.r and
#            sample.txt, the Japanese guide (Shift_JIS, CR LF, made from
#            packaging/windows/guide-ja.txt), README.md and LICENSE.txt.
#   The Debian package is built by debian/ (dpkg-buildpackage), from the install tree, with
#   the example added by debian/okikae.examples.
include(GNUInstallDirs)

if(WIN32)
  set(OKIKAE_GUIDE ${CMAKE_BINARY_DIR}/guide-ja.txt)
  set(OKIKAE_GUIDE_SOURCE ${PROJECT_SOURCE_DIR}/packaging/windows/guide-ja.txt)
  add_custom_command(OUTPUT ${OKIKAE_GUIDE}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${OKIKAE_GUIDE_SOURCE} -DTARGET=${OKIKAE_GUIDE}
            -P ${PROJECT_SOURCE_DIR}/cmake/shift-jis-crlf.cmake
    DEPENDS ${OKIKAE_GUIDE_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/shift-jis-crlf.cmake
    COMMENT "Japanese guide in Shift_JIS with CR LF")
  add_custom_target(okikae_guide ALL DEPENDS ${OKIKAE_GUIDE})

  install(TARGETS okikae RUNTIME DESTINATION .)
  install(FILES examples/reference.r examples/sample.txt README.md DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${OKIKAE_GUIDE} DESTINATION . RENAME "はじめにお読みください.txt")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  install(TARGETS okikae RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/okikae.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR TGZ)
endif()

# okikae-preview goes beside okikae in every package. Its target may be defined after this
# file is read, so its rules are made once the whole top folder has been read.
function(okikae_install_preview)
  if(NOT TARGET okikae-preview)
    return()
  endif()
  if(WIN32)
    install(TARGETS okikae-preview RUNTIME DESTINATION .)
  else()
    install(TARGETS okikae-preview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/okikae-preview.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER CALL okikae_install_preview)

set(CPACK_PACKAGE_NAME okikae)
set(CPACK_PACKAGE_VENDOR okikae)
set(CPACK_PACKAGE_CONTACT "okikae maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rewrites a text file by the replacement pairs of reference.r")
set(CPACK_PACKAGE_FILE_NAME okikae-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
include(CPack)
