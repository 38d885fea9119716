// Pieces the fuzz inputs share: a target DIB section of any depth, and a DC holding it.
#pragma once

#include <cstdint>

#include "qel_gdi_api.h"

namespace qel::fuzz {

// A memory DC with a fresh DIB section selected; everything goes in the destructor, bitmap deselected
// before it is deleted.
class TargetDc {
 public:
  TargetDc(uint16_t bit_count, int32_t width, int32_t height, bool top_down);
  ~TargetDc();
  TargetDc(const TargetDc&) = delete;
  TargetDc& operator=(const TargetDc&) = delete;

  bool ok() const { return dc_ != nullptr && bitmap_ != nullptr; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ displaced_ = nullptr;
};

}  // namespace qel::fuzz
