# Runs font_probe faces on both targets and compares the answers:
#   cmake -DWIN32_DIR= -DLINUX_EXE= -DCOMPARE= -DKNOWN= -DFACES= -DOUT= -P this
# Exit 77 (skipped) when the win32 tree has no probe.
cmake_minimum_required(VERSION 3.25)
set(win_exe ${WIN32_DIR}/bin/font_probe.exe)
if(NOT EXISTS ${win_exe} OR NOT EXISTS ${WIN32_DIR}/wine-run)
  message("face_resolution: ${win_exe} not built; build the win32 preset first")
  cmake_language(EXIT 77)
endif()
file(MAKE_DIRECTORY ${OUT})
# Wine's Z: drive is the unix root.
execute_process(COMMAND ${WIN32_DIR}/wine-run ${win_exe} faces Z:${FACES} OUTPUT_FILE ${OUT}/wine.txt
                RESULT_VARIABLE win_rc TIMEOUT 300)
if(NOT win_rc EQUAL 0)
  message(FATAL_ERROR "face_resolution: the win32 probe failed (${win_rc})")
endif()
execute_process(COMMAND ${LINUX_EXE} faces ${FACES} OUTPUT_FILE ${OUT}/linux.txt RESULT_VARIABLE linux_rc
                TIMEOUT 300)
if(NOT linux_rc EQUAL 0)
  message(FATAL_ERROR "face_resolution: the linux probe failed (${linux_rc})")
endif()
execute_process(COMMAND ${COMPARE} ${OUT}/wine.txt ${OUT}/linux.txt ${KNOWN} RESULT_VARIABLE cmp_rc)
if(NOT cmp_rc EQUAL 0)
  message(FATAL_ERROR "face_resolution: answers differ from Wine's (outputs in ${OUT})")
endif()
