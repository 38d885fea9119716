# The pinned font set: every test run of both targets sees only the fonts data/fonts/fonts.conf.in
# names, never the system's or the user's fontconfig setup. The build tree's copy keeps its cache
# beside it.
set(QELEMF_FONTS_CONF ${CMAKE_BINARY_DIR}/fonts/fonts.conf)
set(QELEMF_FACES_TSV ${PROJECT_SOURCE_DIR}/data/fonts/faces.tsv)
set(QELEMF_FONT_CACHE ${CMAKE_BINARY_DIR}/fonts/cache)
configure_file(${PROJECT_SOURCE_DIR}/data/fonts/fonts.conf.in ${QELEMF_FONTS_CONF} @ONLY)

# The installed copy: the same set, its cache in the user's cache folder. An installed plug-in
# loads it when FONTCONFIG_FILE is not set (gdi/text/font_config.cpp), found from its own folder.
if(NOT WIN32)
  file(READ ${PROJECT_SOURCE_DIR}/data/fonts/fonts.conf.in fonts_conf)
  string(REPLACE "<cachedir>@QELEMF_FONT_CACHE@</cachedir>" "<cachedir prefix=\"xdg\">qelemf/fontconfig</cachedir>"
         fonts_conf "${fonts_conf}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fonts/installed/fonts.conf CONTENT "${fonts_conf}" @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/fonts/installed/fonts.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/qelemf
          COMPONENT runtime)
  file(RELATIVE_PATH QELEMF_FONTS_CONF_FROM_MODULE /${QELEMF_INSTALL_PRIVATE_LIBDIR}
       /${CMAKE_INSTALL_DATADIR}/qelemf/fonts.conf)
endif()

# ctest reads this before it runs anything, and every test inherits the variable.
if(NOT WIN32)
  file(WRITE ${CMAKE_BINARY_DIR}/fonts/ctest-environment.cmake
       "set(ENV{FONTCONFIG_FILE} \"${QELEMF_FONTS_CONF}\")\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_BINARY_DIR}/fonts/ctest-environment.cmake)
endif()
