# win32 programs built here run under Wine in a prefix of this build tree's own, so test runs never
# touch the user's ~/.wine. bin/../wine-run is the one way in; ctest uses it as the emulator.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_program(QELEMF_WINE wine REQUIRED)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
