# What `cmake --install` puts where, and what `cpack` packs.
#   Linux:   bin/okikae and share/man/man1/okikae.1 under the install prefix; `cpack -G DEB`
#            packs them as okikae_VERSION_ARCH.deb for /usr.
#   Windows: okikae.exe, README.md and examples/ at the top of a zip.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS okikae RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES examples/reference.r examples/sample.txt DESTINATION examples)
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
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  # Dependencies computed from the executable by dpkg-shlibdeps (package dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_PACKAGE_NAME okikae)
set(CPACK_PACKAGE_VENDOR okikae)
set(CPACK_PACKAGE_CONTACT "okikae maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rewrites a text file by the replacement pairs of reference.r")
set(CPACK_PACKAGE_FILE_NAME okikae-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
include(CPack)
