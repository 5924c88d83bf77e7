# Install rules and the Debian package: what a host developer or a packager gets.
#   cmake --install build --prefix P     cpack --config build/CPackConfig.cmake -G DEB
#
# Debian's layout: the plug-in and the host-services stand-in it needs (libepubhost.so, which a
# host replaces with its own) together in a private folder of the multiarch library directory,
# where the plug-in's run path $ORIGIN finds the one beside the other; epubhost in bin/, finding
# both by a run path relative to itself, so the tree works under any prefix.

# The multiarch directory whatever the prefix, as Debian's own packages have it.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

set(EPUB_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/epubplugin")
set(EPUB_HEADER_INSTALL_DIR "${CMAKE_INSTALL_INCLUDEDIR}/epubplugin")
file(RELATIVE_PATH epub_bin_to_plugin_dir "/${CMAKE_INSTALL_BINDIR}" "/${EPUB_PLUGIN_INSTALL_DIR}")

set_target_properties(epubhost PROPERTIES INSTALL_RPATH "$ORIGIN/${epub_bin_to_plugin_dir}")
# Where the installed epubhost finds the plug-in when it is not beside it (as in the build tree).
target_compile_definitions(epubhost PRIVATE
  EPUB_INSTALLED_PLUGIN="${epub_bin_to_plugin_dir}/libepubplugin.so")

install(TARGETS epubplugin LIBRARY DESTINATION ${EPUB_PLUGIN_INSTALL_DIR})
install(TARGETS epub_hostapi LIBRARY DESTINATION ${EPUB_PLUGIN_INSTALL_DIR})
install(TARGETS epubhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/hostapi/HostServices.h DESTINATION ${EPUB_HEADER_INSTALL_DIR}/hostapi)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The pkg-config file is written when installing, for the prefix installed into (--prefix or
# the package's /usr), not the one configured.
set(epub_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
install(CODE "
  set(EPUB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(EPUB_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(EPUB_PC_PLUGINDIR \"${EPUB_PLUGIN_INSTALL_DIR}\")
  set(EPUB_PC_INCLUDEDIR \"${EPUB_HEADER_INSTALL_DIR}\")
  set(EPUB_PC_VERSION \"${PROJECT_VERSION}\")
  set(epub_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${epub_pc_dir}/epubplugin.pc\")
  message(STATUS \"Installing: \${epub_pc}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/epubplugin.pc.in\" \"\${epub_pc}\" @ONLY)
")

set(CPACK_PACKAGE_NAME epubplugin)
set(CPACK_PACKAGE_VENDOR "ePub plug-in developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EPUB 2 plug-in for applications that embed Lua 5.1")
set(CPACK_PACKAGE_DESCRIPTION
  "A plug-in that lets the Lua 5.1 scripts of a host application build EPUB 2 books from HTML\n\
and JPEG files, extract their images and compare two books. With epubhost, a stand-in host\n\
that runs one script, and the header of the host services for host developers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ePub plug-in developers <epubplugin@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Depends line comes from the libraries the installed programs and libraries need, as
# dpkg-shlibdeps finds them; the plug-in's own folder holds the one library no package has.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "usr/${EPUB_PLUGIN_INSTALL_DIR}")
set(CPACK_STRIP_FILES ON)
include(CPack)
