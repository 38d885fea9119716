// Reading what the user names into memory: a file, standard input ("-"), or either gzip-compressed
// (.emz, .wmz). Every size is bounded before it is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/render.h"

namespace qel::cli {

// The plug-in's heap hands out blocks of at most 1 GiB, so no larger metafile can ever decode.
inline constexpr uint64_t kMaxInputBytes = uint64_t{1} << 30;
// Compressed input may inflate to this many times its size (metafiles compress by 3 to 20, rarely
// 100) once it is past kInflateFreeBytes; beyond that it is taken for a decompression bomb.
inline constexpr uint64_t kMaxInflateRatio = 1000;
inline constexpr uint64_t kInflateFreeBytes = uint64_t{16} << 20;

bool ReadInput(const std::string& argument, MetafileInput* input, std::string* error);

// Inflates gzip bytes under the limits above; false with the reason.
bool Gunzip(const std::vector<uint8_t>& compressed, std::vector<uint8_t>* out, std::string* error);

bool IsGzip(const std::vector<uint8_t>& bytes);

}  // namespace qel::cli
