// What playback passes over, from the linux GDI layer's own counters: the file is played once more
// in this process, through the same code the plug-in draws with. win32 has no such counters.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "cli/metafile_probe.h"
#include "cli/render.h"

namespace qel::cli {

struct PlaybackSkips {
  bool available = false;
  std::map<std::string, uint64_t> skipped;  // by record name: types playback does not draw
  uint64_t refused = 0;                     // records whose contents failed their own checks
};

PlaybackSkips CountPlaybackSkips(const MetafileInput& input, const MetafileProbe& probe, int32_t width,
                                 int32_t height);

// A WMF's size as the plug-in works it out when no placeable header gives one: the frame of its
// conversion to EMF on the reference screen, in this process's own copy of gdi/, without drawing.
// False (win32 always) when the conversion says nothing, or the file is cut short (the plug-in then
// converts only its whole records): the caller asks the plug-in instead.
bool ConvertedWmfSize(const MetafileInput& input, const MetafileProbe& probe, PixelSize* size);

}  // namespace qel::cli
