// The file that conformance_dump writes per scenario output and conformance_compare reads back.
// Plain little-endian bytes with no GDI types, so the comparer builds without any GDI at all.
//
//   "QCD1"  u32 width  i32 height (negative: rows stored top row first)  u32 bit_count  u32 stride
//   u32 masks[3]  u32 color_count  u32 log_bytes  u32 bits_bytes
//   u32 colors[color_count] (0x00RRGGBB)  char log[log_bytes]  u8 bits[bits_bytes]
//
// The log holds the return values the scenario chose to record; it is compared as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::conformance {

struct DumpFile {
  uint32_t width = 0;
  int32_t height = 0;
  uint32_t bit_count = 0;
  uint32_t stride = 0;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<uint32_t> colors;
  std::string log;
  std::vector<uint8_t> bits;
};

std::vector<uint8_t> EncodeDump(const DumpFile& dump);
// False on anything that is not a complete, self-consistent dump.
bool DecodeDump(const std::vector<uint8_t>& bytes, DumpFile* dump);

// 0x00RRGGBB of pixel (x, y), y = 0 the top row; 0 outside or on unknown formats.
uint32_t DumpPixelRgb(const DumpFile& dump, uint32_t x, uint32_t y);
// Raw pixel value (index or packed) of (x, y), y = 0 the top row.
uint32_t DumpPixelValue(const DumpFile& dump, uint32_t x, uint32_t y);
uint32_t DumpRows(const DumpFile& dump);

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace qel::conformance
