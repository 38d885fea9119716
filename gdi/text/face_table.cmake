# Turns data/fonts/faces.tsv into the C++ rows of the face table (cmake -P, at build time):
#   cmake -DFACES=faces.tsv -DOUT=face_table_data.cpp -P face_table.cmake
# A malformed row stops the build: a face the table cannot hold would silently fall back at run time.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${FACES}" lines ENCODING UTF-8)
set(rows "")
set(count 0)
set(line_number 0)
set(seen "")
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  string(FIND "${line}" "#" hash)
  if(hash GREATER_EQUAL 0)
    string(SUBSTRING "${line}" 0 ${hash} line)
  endif()
  string(REGEX REPLACE "[ \t]+$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${FACES}:${line_number}: quotes and backslashes cannot be in a face row")
  endif()
  if(NOT line MATCHES "^([^\t]+)\t+([^\t]+)$")
    message(FATAL_ERROR "${FACES}:${line_number}: expected 'face<TAB>family', got '${line}'")
  endif()
  set(face "${CMAKE_MATCH_1}")
  set(family "${CMAKE_MATCH_2}")
  string(LENGTH "${face}" face_bytes)
  # 31 UTF-16 units fit a LOGFONT face; a UTF-8 byte count above 93 (3 bytes a unit) cannot.
  if(face_bytes GREATER 93)
    message(FATAL_ERROR "${FACES}:${line_number}: '${face}' is longer than a LOGFONT face name")
  endif()
  string(TOLOWER "${face}" key)
  if(key IN_LIST seen)
    message(FATAL_ERROR "${FACES}:${line_number}: '${face}' is listed twice")
  endif()
  list(APPEND seen "${key}")
  string(APPEND rows "    {\"${face}\", \"${family}\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${FACES}: no face rows")
endif()
set(text "// Generated from data/fonts/faces.tsv by gdi/text/face_table.cmake: edit that file instead.
#include \"face_table.h\"

namespace qel::gdi::text {

extern const FaceTableRow kFaceTableRows[] = {
${rows}};
extern const size_t kFaceTableRowCount = ${count};

}  // namespace qel::gdi::text
")
# Rewritten only when it changes, so an edit to a comment in faces.tsv rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
