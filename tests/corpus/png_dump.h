// The corpus tools' PNG files: what the plug-in delivered, for looking at and for pixel diffs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::test {

// Top-down blue-green-red(-alpha) rows, reordered in place to RGB(A), written as an 8-bit PNG.
bool WriteBgrPng(const std::string& path, int width, int height, int channels, std::vector<uint8_t>* pixels);

}  // namespace qel::test
