// One fontconfig configuration per process, chosen before the first match. Loading the installed
// file can fail (absent in a build tree, removed, unreadable): that falls back to the system's,
// never to no fonts.
#include "font_config.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The pinned configuration relative to the module's folder, installed and in the build tree (set
// by gdi/text/CMakeLists.txt): a plug-in run from its build tree draws as its tests do.
#ifndef QELEMF_FONTS_CONF_FROM_MODULE
#define QELEMF_FONTS_CONF_FROM_MODULE ""
#endif
#ifndef QELEMF_FONTS_CONF_FROM_BUILT_MODULE
#define QELEMF_FONTS_CONF_FROM_BUILT_MODULE ""
#endif

namespace qel::gdi::text {
namespace {

bool LoadPinned(const std::string& path) {
  if (path.empty() || access(path.c_str(), R_OK) != 0) return false;
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return false;
  if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) != FcTrue ||
      FcConfigBuildFonts(config) != FcTrue || FcConfigSetCurrent(config) != FcTrue) {
    FcConfigDestroy(config);
    return false;
  }
  // The current configuration holds its own reference now.
  FcConfigDestroy(config);
  return true;
}

std::string BesideModule(const std::string& relative) {
  Dl_info info{};
  if (relative.empty() || dladdr(reinterpret_cast<void*>(&InitFontConfig), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  // A program started by a relative path reports that path; fontconfig would read a relative file
  // name against its own configuration folder, so the folder is made absolute first.
  char* real = realpath(info.dli_fname, nullptr);
  if (real == nullptr) return {};
  std::string module = real;
  std::free(real);
  const size_t slash = module.rfind('/');
  if (slash == std::string::npos) return {};
  return module.substr(0, slash + 1) + relative;
}

bool Choose(const char* installed_conf) {
  const char* env = std::getenv("FONTCONFIG_FILE");
  if (env != nullptr && *env != '\0') return FcInit() == FcTrue;
  if (installed_conf != nullptr) {
    if (LoadPinned(installed_conf)) return true;
  } else if (LoadPinned(BesideModule(QELEMF_FONTS_CONF_FROM_MODULE)) ||
             LoadPinned(BesideModule(QELEMF_FONTS_CONF_FROM_BUILT_MODULE))) {
    return true;
  }
  return FcInit() == FcTrue;
}

}  // namespace

bool InitFontConfig(const char* installed_conf) noexcept {
  try {
    static const bool ready = Choose(installed_conf);
    return ready;
  } catch (...) {  // std::string's allocation; nothing here throws otherwise
    return false;
  }
}

}  // namespace qel::gdi::text
