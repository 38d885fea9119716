// win32: the system's GDI keeps no count of what it passes over.
#include "cli/playback_stats.h"

namespace qel::cli {

PlaybackSkips CountPlaybackSkips(const MetafileInput&, const MetafileProbe&, int32_t, int32_t) { return {}; }

bool ConvertedWmfSize(const MetafileInput&, const MetafileProbe&, PixelSize*) { return false; }

}  // namespace qel::cli
