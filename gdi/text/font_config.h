// Which fontconfig configuration the text room matches faces in. Tests (and anyone reproducing a
// rendering) point FONTCONFIG_FILE at the project's pinned font set; an installed plug-in, where
// nobody sets it, loads the installed copy of that set instead of the user's configuration, so a
// user's aliases or a missing font folder (fonts-wine's is not indexed by the system) never
// change a face. Only without either does the system configuration apply.
#pragma once

namespace qel::gdi::text {

// Makes the configuration above fontconfig's current one, once per process; later calls return the
// first answer. installed_conf is the installed pinned configuration; null means the one beside
// the module this code is linked into (share/qelemf/fonts.conf of its prefix, or the build tree's
// fonts/fonts.conf). False only when fontconfig cannot be initialised at all. Thread-safe.
bool InitFontConfig(const char* installed_conf = nullptr) noexcept;

}  // namespace qel::gdi::text
