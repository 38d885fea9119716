// gdk-pixbuf loader for EMF and WMF. It loads qelEmf.fll through the same binary interface as
// qelemf, collects the bytes a client feeds it, and renders once they are all there: at the size the
// client's size callback asks for, drawn at that resolution rather than scaled afterwards.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND
#include <gmodule.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cli/input.h"
#include "cli/metafile_probe.h"
#include "cli/render.h"

namespace {

using qel::cli::MetafileInput;
using qel::cli::MetafileProbe;
using qel::cli::Picture;
using qel::cli::PluginModule;
using qel::cli::Resolution;

// One per load: BeginLoad allocates it, LoadIncrement appends to bytes, and StopLoad deletes it.
// The callbacks and user_data belong to the client and are only used from Render.
struct LoadContext {
  GdkPixbufModuleSizeFunc size_func;
  GdkPixbufModulePreparedFunc prepared_func;
  GdkPixbufModuleUpdatedFunc updated_func;
  gpointer user_data;
  std::vector<uint8_t> bytes;
};

extern "C" G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

// qelEmf.fll beside this module (a build tree), else in the private library folder of the tree this
// module is installed in.
std::string PluginPath() {
  // A non-empty QELEMF_PLUGIN wins and is returned unchecked, so a wrong path shows up as a load
  // error rather than falling back to the folders below.
  const char* override_path = g_getenv("QELEMF_PLUGIN");
  if (override_path != nullptr && *override_path != 0) return override_path;
  Dl_info self{};
  // dladdr maps the address of fill_info to the file of the module that holds it. If that fails
  // there is no folder to start from, and the bare name is returned.
  if (dladdr(reinterpret_cast<void*>(&fill_info), &self) == 0 || self.dli_fname == nullptr) return "qelEmf.fll";
  std::string folder = self.dli_fname;
  // Keeps the slash: /a/b/m.so becomes /a/b/. Without a slash find_last_of gives npos, npos + 1
  // wraps to 0, and the folder becomes empty.
  folder.resize(folder.find_last_of('/') + 1);
  const std::string beside = folder + "qelEmf.fll";
  if (std::FILE* probe = std::fopen(beside.c_str(), "rb")) {
    std::fclose(probe);
    return beside;
  }
  return folder + QELEMF_PLUGIN_FROM_MODULE "/qelEmf.fll";
}

// The plug-in is loaded once per process and kept: clients load many pictures, and unloading a
// module that other threads may be inside gains nothing.
const PluginModule* Plugin(std::string* error) {
  static std::once_flag once;
  static PluginModule module;
  static std::string load_error;
  // A failed load uses up the one attempt too: load_error keeps the reason and later calls report
  // it again without retrying. After call_once returns, nothing here writes module or load_error,
  // so threads read them without a lock.
  std::call_once(once, [] {
    const std::string path = PluginPath();
    if (!qel::cli::LoadPlugin(path, &module, &load_error)) load_error = path + ": " + load_error;
  });
  if (module.handle == nullptr) {
    *error = load_error;
    return nullptr;
  }
  return &module;
}

// The literal form matters because messages carry paths and loader text, in which a percent sign
// must not be read as a format. A null error is allowed and drops the message.
void SetError(GError** error, int code, const std::string& message) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, message.c_str());
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                   GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
  std::string reason;
  if (Plugin(&reason) == nullptr) {
    SetError(error, GDK_PIXBUF_ERROR_FAILED, "cannot load the EMF/WMF plug-in: " + reason);
    return nullptr;
  }
  return new LoadContext{size_func, prepared_func, updated_func, user_data, {}};
}

gboolean LoadIncrement(gpointer data, const guchar* buffer, guint size, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  // Tested before the insert, so the buffer never grows past kMaxInputBytes; a total of exactly
  // that size is still taken. A refusal leaves the context alive, since only StopLoad deletes it.
  if (context->bytes.size() + size > qel::cli::kMaxInputBytes) {
    SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "the metafile is larger than 1 GiB");
    return FALSE;
  }
  context->bytes.insert(context->bytes.end(), buffer, buffer + size);
  return TRUE;
}

bool Render(LoadContext* context, GError** error) {
  std::string reason;
  // Not null here: BeginLoad gives out a context only after Plugin succeeded, and the outcome of
  // that single load does not change afterwards.
  const PluginModule* module = Plugin(&reason);
  MetafileInput input;
  input.name = "metafile";
  input.bytes.swap(context->bytes);
  if (qel::cli::IsGzip(input.bytes)) {
    std::vector<uint8_t> inflated;
    if (!qel::cli::Gunzip(input.bytes, &inflated, &reason)) {
      SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
      return false;
    }
    input.bytes.swap(inflated);
  }
  const MetafileProbe probe = qel::cli::ProbeMetafile(input.bytes.data(), input.bytes.size());
  if (!probe.is_emf() && !probe.is_wmf()) {
    SetError(error, GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "not an EMF or WMF file");
    return false;
  }
  // A plain WMF's size comes from a rendering at the reference resolution: that rendering is kept,
  // and is the picture when the client takes the size as it is.
  Picture picture;
  qel::cli::PixelSize natural;
  if (qel::cli::SizeNeedsRendering(probe)) {
    if (!qel::cli::RenderMetafile(*module, input, probe, Resolution{}, qel::cli::Rgba{}, &picture, &reason)) {
      SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
      return false;
    }
    natural = {picture.width, picture.height};
  } else if (!qel::cli::NaturalSize(*module, input, probe, &natural.width, &natural.height, &reason)) {
    SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
    return false;
  }
  int wanted_w = natural.width;
  int wanted_h = natural.height;
  if (context->size_func != nullptr) context->size_func(&wanted_w, &wanted_h, context->user_data);
  if (wanted_w <= 0 || wanted_h <= 0) return true;  // the client wanted the size only
  // Say the natural size is 200 x 100. A plain WMF already has that rendering, which is reused if
  // the client keeps the size; 400 x 200 forces a new one. A picture whose size came from
  // NaturalSize has no pixels yet and is drawn either way.
  if (picture.pixels.empty() || wanted_w != natural.width || wanted_h != natural.height) {
    Resolution resolution;
    if (wanted_w != natural.width || wanted_h != natural.height) {
      resolution.width = wanted_w;
      resolution.height = wanted_h;
    }
    picture = Picture{};
    if (!qel::cli::RenderMetafile(*module, input, probe, resolution, qel::cli::Rgba{}, &picture, &reason, &natural)) {
      SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, reason);
      return false;
    }
  }
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, picture.channels == 4, 8, picture.width, picture.height);
  if (pixbuf == nullptr) {
    SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "no memory for the picture");
    return false;
  }
  // gdk-pixbuf pads its rows while picture.pixels is packed: 3 channels at width 5 give 15 bytes,
  // but the stride is 16. Hence one copy per row, with separate steps for source and target.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const size_t row = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.channels);
  for (int32_t y = 0; y < picture.height; ++y) {
    std::memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride),
                picture.pixels.data() + static_cast<size_t>(y) * row, row);
  }
  // Clients expect prepared before updated; a single update covers the whole picture, as nothing
  // is drawn in stages.
  if (context->prepared_func != nullptr) context->prepared_func(pixbuf, nullptr, context->user_data);
  if (context->updated_func != nullptr) {
    context->updated_func(pixbuf, 0, 0, picture.width, picture.height, context->user_data);
  }
  g_object_unref(pixbuf);
  return true;
}

// Ends the load: the context is deleted whether or not Render succeeded, so data must not be used
// afterwards.
gboolean StopLoad(gpointer data, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  const bool ok = Render(context, error);
  delete context;
  return ok ? TRUE : FALSE;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->begin_load = &BeginLoad;
  module->stop_load = &StopLoad;
  module->load_increment = &LoadIncrement;
}

// The tables are static because info keeps pointers to them after the return.
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  // Masks: ' ' byte must match, 'x' any byte, 'z' must be zero.
  static GdkPixbufModulePattern signatures[] = {
      {const_cast<gchar*>("\001xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx EMF"),
       const_cast<gchar*>(" zzzxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx    "), 100},
      {const_cast<gchar*>("\327\315\306\232"), nullptr, 100},
      {const_cast<gchar*>("\001x\011x"), const_cast<gchar*>(" z z"), 50},
      {const_cast<gchar*>("\002x\011x"), const_cast<gchar*>(" z z"), 50},
      {nullptr, nullptr, 0}};
  static gchar* mime_types[] = {const_cast<gchar*>("image/emf"), const_cast<gchar*>("image/wmf"),
                                const_cast<gchar*>("image/x-emf"), const_cast<gchar*>("image/x-wmf"),
                                const_cast<gchar*>("application/x-msmetafile"), nullptr};
  static gchar* extensions[] = {const_cast<gchar*>("emf"), const_cast<gchar*>("wmf"), const_cast<gchar*>("emz"),
                                const_cast<gchar*>("wmz"), nullptr};
  info->name = const_cast<gchar*>("qelemf");
  info->signature = signatures;
  info->description = const_cast<gchar*>("Windows metafiles (EMF, WMF)");
  info->mime_types = mime_types;
  info->extensions = extensions;
  // Scalable holds because Render draws at the size asked for; thread-safe rests on the call_once
  // in Plugin and on each load having its own context.
  info->flags = GDK_PIXBUF_FORMAT_SCALABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("Proprietary");
}

}  // extern "C"
