# Runs both dumps and the comparison: cmake -DWIN32_DIR= -DLINUX_DUMP= -DCOMPARE= -DKNOWN= -DOUT= -P this
# Exit 77 (skipped) when the win32 tree has no dump to compare against.
set(win_exe ${WIN32_DIR}/bin/conformance_dump.exe)
if(NOT EXISTS ${win_exe})
  message("conformance: ${win_exe} not built; build the win32 preset first")
  cmake_language(EXIT 77)
endif()
if(EXISTS ${WIN32_DIR}/wine-run)
  set(wine ${WIN32_DIR}/wine-run)
else()
  find_program(wine_program wine REQUIRED)
  set(ENV{WINEPREFIX} ${WIN32_DIR}/wineprefix)
  set(ENV{WINEDEBUG} -all)
  set(wine ${wine_program})
endif()

file(REMOVE_RECURSE ${OUT}/win32 ${OUT}/linux ${OUT}/report)
file(MAKE_DIRECTORY ${OUT}/win32 ${OUT}/linux ${OUT}/report)

execute_process(COMMAND ${wine} ${win_exe} ${OUT}/win32
                RESULT_VARIABLE win_rc TIMEOUT 600)
if(NOT win_rc EQUAL 0)
  message(FATAL_ERROR "conformance: win32 dump failed (${win_rc})")
endif()
execute_process(COMMAND ${LINUX_DUMP} ${OUT}/linux RESULT_VARIABLE linux_rc TIMEOUT 600)
if(NOT linux_rc EQUAL 0)
  message(FATAL_ERROR "conformance: linux dump failed (${linux_rc})")
endif()
execute_process(COMMAND ${COMPARE} ${OUT}/win32 ${OUT}/linux ${KNOWN} ${OUT}/report
                RESULT_VARIABLE cmp_rc)
if(NOT cmp_rc EQUAL 0)
  message(FATAL_ERROR "conformance: unexpected differences (images in ${OUT}/report)")
endif()
