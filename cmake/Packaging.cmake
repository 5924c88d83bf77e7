# Install rules: what a host developer or a packager gets from `cmake --install build --prefix P`
# (debian/ builds its packages from the same rules).
#
# Debian's layout, under any prefix:
#   lib/<multiarch>/libepubhost.so.0        the host services library, with its soname
#   lib/<multiarch>/epubplugin/             the plug-in, in a folder of its own as plug-ins are
#   lib/<multiarch>/lua/5.1/epub.so         the plug-in again, as a Lua C module (a link to it)
#   bin/epubhost                            the stand-in host
# Run paths relative to each file ($ORIGIN) find the host library wherever the tree is put.

# The multiarch directory whatever the prefix, as Debian's own packages have it.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

set(EPUB_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/epubplugin")
set(EPUB_LUA_MODULE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/lua/5.1")
set(EPUB_HEADER_INSTALL_DIR "${CMAKE_INSTALL_INCLUDEDIR}/epubplugin")
file(RELATIVE_PATH epub_bin_to_lib_dir "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH epub_plugin_to_lib_dir "/${EPUB_PLUGIN_INSTALL_DIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH epub_module_to_lib_dir "/${EPUB_LUA_MODULE_INSTALL_DIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH epub_module_to_plugin "/${EPUB_LUA_MODULE_INSTALL_DIR}"
     "/${EPUB_PLUGIN_INSTALL_DIR}/libepubplugin.so")

set_target_properties(epubhost PROPERTIES INSTALL_RPATH "$ORIGIN/${epub_bin_to_lib_dir}")
# $ORIGIN is the folder of the name the library was loaded by, links not followed: the second
# entry serves the plug-in loaded as lua/5.1/epub.so.
set_target_properties(epubplugin PROPERTIES
  INSTALL_RPATH "$ORIGIN/${epub_plugin_to_lib_dir};$ORIGIN/${epub_module_to_lib_dir}")

install(TARGETS epub_hostapi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS epubplugin LIBRARY DESTINATION ${EPUB_PLUGIN_INSTALL_DIR})
install(TARGETS epubhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/hostapi/epubhost.h ${CMAKE_SOURCE_DIR}/hostapi/HostServices.h
  DESTINATION ${EPUB_HEADER_INSTALL_DIR}/hostapi)
install(FILES ${CMAKE_SOURCE_DIR}/host/epubhost.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Written when installing, for the prefix installed into (--prefix, or the package's /usr), not
# the one configured: the Lua module's link, and the pkg-config file. A host built from the
# pkg-config file finds libepubhost.so.0 by the system's search path under /usr, and by a run
# path to the installed folder under any other prefix.
set(epub_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
install(CODE "
  set(epub_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(epub_module \"\${epub_root}/${EPUB_LUA_MODULE_INSTALL_DIR}/epub.so\")
  message(STATUS \"Installing: \${epub_module}\")
  file(MAKE_DIRECTORY \"\${epub_root}/${EPUB_LUA_MODULE_INSTALL_DIR}\")
  file(CREATE_LINK \"${epub_module_to_plugin}\" \"\${epub_module}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${epub_module}\")

  set(EPUB_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(EPUB_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(EPUB_PC_INCLUDEDIR \"${EPUB_HEADER_INSTALL_DIR}\")
  set(EPUB_PC_VERSION \"${PROJECT_VERSION}\")
  set(EPUB_PC_RPATH \"\")
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(EPUB_PC_RPATH \" -Wl,-rpath,\\\${libdir}\")
  endif()
  set(epub_pc \"\${epub_root}/${epub_pc_dir}/epubplugin.pc\")
  message(STATUS \"Installing: \${epub_pc}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/epubplugin.pc.in\" \"\${epub_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${epub_pc}\")
")
