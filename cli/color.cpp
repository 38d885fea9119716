/*
 * Turns the text of a colour into red, green, blue and alpha bytes. ParseColor lowers the case,
 * then tries the two words for full transparency, the name table and last the hex forms, whose
 * digits HexDigit decodes. The result is written only on success, so a false return leaves the
 * caller's colour as it was.
 */
#include "cli/color.h"

#include <cctype>

namespace qel::cli {
namespace {

// rgb holds red in the high byte: orange, 0xFFA500, splits into 255, 165, 0. Names must be lower
// case, because ParseColor compares them with lowered text.
struct Named {
  const char* name;
  uint32_t rgb;
};
// The CSS basic colours, and a few that backgrounds are often asked in.
constexpr Named kNames[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080}, {"grey", 0x808080}, {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
    {"magenta", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00}, {"olive", 0x808000},
    {"yellow", 0xFFFF00}, {"navy", 0x000080}, {"blue", 0x0000FF}, {"teal", 0x008080}, {"aqua", 0x00FFFF},
    {"cyan", 0x00FFFF}, {"orange", 0xFFA500}, {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
    {"darkgray", 0xA9A9A9}, {"darkgrey", 0xA9A9A9}, {"whitesmoke", 0xF5F5F5}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseColor(const std::string& text, Rgba* color) {
  std::string lower;
  for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "transparent" || lower == "none") {
    *color = Rgba{0, 0, 0, 0};
    return true;
  }
  for (const Named& n : kNames) {
    if (lower == n.name) {
      *color = Rgba{static_cast<uint8_t>(n.rgb >> 16), static_cast<uint8_t>(n.rgb >> 8), static_cast<uint8_t>(n.rgb),
                    255};
      return true;
    }
  }
  if (lower.size() < 2 || lower[0] != '#') return false;
  const std::string hex = lower.substr(1);
  for (char c : hex) {
    if (HexDigit(c) < 0) return false;
  }
  // Alpha starts at 255, so #rgb and #rrggbb come out opaque.
  uint8_t v[4] = {0, 0, 0, 255};
  if (hex.size() == 3 || hex.size() == 4) {
    // Times 17 doubles a digit, as a * 16 + a: in #1a3, 1 gives 0x11 and a gives 0xAA.
    for (size_t i = 0; i < hex.size(); ++i) v[i] = static_cast<uint8_t>(HexDigit(hex[i]) * 17);
  } else if (hex.size() == 6 || hex.size() == 8) {
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      v[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
    }
  } else {
    return false;
  }
  *color = Rgba{v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace qel::cli
