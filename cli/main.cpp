// qelemf: converts EMF and WMF files to PNG through the plug-in qelEmf.fll, which it loads by name.
// Options follow rsvg-convert where they mean the same. Every failure prints one line naming the
// file; a batch goes on with the next file and the exit status says that something failed.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/archive.h"
#include "cli/color.h"
#include "cli/host_system.h"
#include "cli/input.h"
#include "cli/metafile_probe.h"
#include "cli/playback_stats.h"
#include "cli/png_write.h"
#include "cli/render.h"

#ifndef QELEMF_VERSION
// Stands in when the build defines no version, so that --version still has something to print.
#define QELEMF_VERSION "0"
#endif

namespace qel::cli {
namespace {

constexpr char kUsage[] =
    "usage: qelemf [OPTIONS] INPUT...        convert EMF/WMF/EMZ/WMZ files (- reads standard input)\n"
    "       qelemf --extract [OPTIONS] DOCUMENT...   convert the pictures inside docx/xlsx/pptx/odt/ods/odp/odg\n"
    "       qelemf --info [OPTIONS] INPUT...  describe each file as one JSON object\n"
    "Try 'qelemf --help' for the options.\n";

constexpr char kHelp[] =
    "usage: qelemf [OPTIONS] INPUT...\n"
    "Converts Enhanced Metafiles (EMF, EMF+) and Windows Metafiles (WMF, with or without placeable\n"
    "header), plain or gzip-compressed (.emz, .wmz), to PNG: RGB, or RGBA where the drawing leaves the\n"
    "canvas uncovered. INPUT - is standard input.\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE        write the PNG to FILE (- is standard output); one input only\n"
    "      --out-dir DIR        write INPUT.png files into DIR (default: beside each input)\n"
    "  -v, --verbose            say where each PNG went and its size\n"
    "Size (drawn at that resolution, never resampled):\n"
    "  -d, --dpi N              pixels per inch (default 96)\n"
    "  -w, --width N            fit the picture to N pixels wide, keeping its shape\n"
    "  -h, --height N           fit the picture to N pixels high, keeping its shape\n"
    "  -z, --zoom FACTOR        magnify by FACTOR\n"
    "  -b, --background-color COLOR\n"
    "                           flatten transparency onto COLOR (#rgb, #rrggbb, #rrggbbaa, a name)\n"
    "Batches and documents:\n"
    "  -j, --jobs N             decode on N threads (default: the processors)\n"
    "      --extract            INPUTs are Office Open XML or OpenDocument files: convert every EMF\n"
    "                           and WMF picture inside, named after its path in the document\n"
    "      --info               print one JSON object per file: kind, header, output size, mask,\n"
    "                           records by type, records skipped or refused; writes no PNG\n"
    "Other:\n"
    "      --plugin PATH        the plug-in module (default: qelEmf.fll in the library folder)\n"
    "      --plugin-info        print the plug-in's descriptor\n"
    "      --check-leaks        fail a file whose decode leaves a heap block or lock behind\n"
    "      --help               this text\n"
    "      --version            the version\n"
    "\n"
    "Exit status: 0 every file converted; 1 a file (or the plug-in) failed, each failure named in one\n"
    "line on standard error; 2 the command line is wrong.\n";

constexpr int kExitFailed = 1;
// Returned when ParseOptions refuses the command line. The later failures in Run, such as a
// plug-in that won't load or a folder that can't be made, give kExitFailed instead.
constexpr int kExitUsage = 2;
// Threads beyond this gain nothing and only multiply the memory a batch holds.
constexpr unsigned kMaxJobs = 256;
// One PNG's bands gain little beyond this many threads: the rows arrive one at a time.
constexpr unsigned kMaxEncodeThreads = 8;

// What the command line asked for. An empty string means the option was not given, and jobs 0
// means the same, since -j accepts nothing below 1; Run then falls back to DefaultJobs.
struct Options {
  std::string plugin;
  std::string output;
  std::string out_dir;
  bool plugin_info = false;
  bool check_leaks = false;
  bool info = false;
  bool extract = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  unsigned jobs = 0;
  Resolution resolution;
  Rgba background;
  std::vector<std::string> inputs;
};

// Takes the text only if strtod consumes it to the end, so "96" passes while "96dpi" and an empty
// string fail. On failure *out keeps its old value.
bool ParseNumber(const std::string& text, double low, double high, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The range test is written as a negated "inside" so that a NaN, for which both comparisons are
  // false, is refused as well.
  if (end == nullptr || *end != '\0' || !(v >= low && v <= high)) return false;
  *out = v;
  return true;
}

// False with a message for a command line that cannot be carried out.
bool ParseOptions(const std::vector<std::string>& args, Options* o, std::string* problem) {
  // Set by a bare "--". From then on each argument is an input, which lets a file name start with
  // a dash.
  bool only_inputs = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string inline_value;
    bool has_inline = false;
    // Splits "--width=300" into the option "--width" and the inline value "300" at the first '='.
    // Short options are not split, and an input such as "a=b.emf" stays whole because it does not
    // start with "--".
    if (!only_inputs && arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      inline_value = arg.substr(arg.find('=') + 1);
      arg.resize(arg.find('='));
      has_inline = true;
    }
    // Fetches the value of the current option: the inline one if present, else the next argument.
    // It advances the loop's own i, so the value is not parsed again as an option. Whatever
    // follows is taken as it stands: "-o --info" names an output file "--info".
    auto value = [&](std::string* out) {
      if (has_inline) {
        *out = inline_value;
        return true;
      }
      if (i + 1 >= args.size()) {
        *problem = arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    // Goes through value() first, so a missing value and a value out of range give different
    // messages, both under the option's name as the user typed it.
    auto number = [&](double low, double high, double* out) {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseNumber(text, low, high, out)) {
        *problem = arg + " takes a number from " + std::to_string(static_cast<long long>(low)) + " to " +
                   std::to_string(static_cast<long long>(high)) + ", not '" + text + "'";
        return false;
      }
      return true;
    };
    double n = 0;
    // A lone "-" is standard input, so it has to be caught here, before the branches that treat a
    // leading dash as an option.
    if (only_inputs || arg == "-" || arg.empty() || arg[0] != '-') {
      o->inputs.push_back(args[i]);
    } else if (arg == "--") {
      only_inputs = true;
    } else if (arg == "--plugin") {
      if (!value(&o->plugin)) return false;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(&o->output)) return false;
    } else if (arg == "--out-dir") {
      if (!value(&o->out_dir)) return false;
    } else if (arg == "-d" || arg == "--dpi" || arg == "-x" || arg == "--x-zoom") {
      if (!number(1, 10000, &o->resolution.dpi)) return false;
    } else if (arg == "-w" || arg == "--width") {
      if (!number(1, 65536, &n)) return false;
      o->resolution.width = static_cast<int32_t>(n);
    } else if (arg == "-h" || arg == "--height") {
      // -h is the height, as in rsvg-convert; help has only --help and -? here.
      if (!number(1, 65536, &n)) return false;
      o->resolution.height = static_cast<int32_t>(n);
    } else if (arg == "-z" || arg == "--zoom") {
      if (!number(0.001, 1000, &o->resolution.zoom)) return false;
    } else if (arg == "-b" || arg == "--background-color") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseColor(text, &o->background)) {
        *problem = "'" + text + "' is not a colour (#rgb, #rrggbb, #rrggbbaa or a name such as white)";
        return false;
      }
    } else if (arg == "-j" || arg == "--jobs") {
      if (!number(1, kMaxJobs, &n)) return false;
      o->jobs = static_cast<unsigned>(n);
    } else if (arg == "--plugin-info") {
      o->plugin_info = true;
    } else if (arg == "--check-leaks") {
      o->check_leaks = true;
    } else if (arg == "--info") {
      o->info = true;
    } else if (arg == "--extract") {
      o->extract = true;
    } else if (arg == "-v" || arg == "--verbose") {
      o->verbose = true;
    } else if (arg == "--help" || arg == "-?") {
      o->help = true;
    } else if (arg == "--version" || arg == "-V") {
      o->version = true;
    } else {
      *problem = "unknown option " + arg;
      return false;
    }
    if (has_inline && problem->empty() && (arg == "--info" || arg == "--extract" || arg == "--help")) {
      *problem = arg + " takes no value";
      return false;
    }
  }
  // Help and version need neither inputs nor consistent options, so they return before the checks
  // below. An unknown option earlier in the loop still fails first.
  if (o->help || o->version) return true;
  if (o->plugin_info) {
    if (!o->inputs.empty()) *problem = "--plugin-info takes no input";
    return o->inputs.empty();
  }
  // Returning false with the problem left empty makes Run print the usage text alone, with no
  // message line above it.
  if (o->inputs.empty()) return false;  // the usage says it all
  // --extract is refused with -o even for a single document, because one document can hold several
  // pictures and they would all go to the same file.
  if (!o->output.empty() && (o->inputs.size() != 1 || !o->out_dir.empty() || o->extract)) {
    *problem = "-o names one output: give one input, or use --out-dir for several";
    return false;
  }
  if (std::count(o->inputs.begin(), o->inputs.end(), "-") > 1) {
    *problem = "standard input can be read once";
    return false;
  }
  return true;
}

// Reduces a wide descriptor string to ASCII for printing and searching. Each unit from 0x80 up
// becomes '?', and the loop ends at kQelMaxPath units, so a field without a terminator is not read
// past that length.
std::string Narrow(const QelWideChar* text) {
  std::string out;
  for (size_t i = 0; i < kQelMaxPath && text[i] != 0; ++i) {
    out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  }
  return out;
}

// Beside the program in a build tree; in an installed tree, the private library folder.
std::string PluginFolder() {
  const std::string here = ProgramFolder();
#if defined(QELEMF_LIBDIR_FROM_BINDIR)
  // Opening the file is the test for a build tree. If the module is not beside the program, the
  // folder is derived from the program's own location, so an installed tree can be moved as a
  // whole.
  if (std::FILE* probe = OpenFile(here + "qelEmf.fll", "rb")) {
    std::fclose(probe);
    return here;
  }
  return here + QELEMF_LIBDIR_FROM_BINDIR "/";
#else
  return here;
#endif
}

// Run calls this straight after loading and before any decoding, so a module with another
// descriptor layout, or one for other formats, is turned away with a message.
bool CheckDescriptor(const PluginModule& module, PlugInfo* info, std::string* error) {
  // The block is cleared and its size filled in before the call, and the module must return 1 and
  // leave that size unchanged. Text the module does not fill in then reads as empty, so a missing
  // filter fails the EMF test below.
  std::memset(info, 0, sizeof(*info));
  info->size = sizeof(PlugInfo);
  if (module.get_plug_info(info) != 1 || info->size != static_cast<int32_t>(sizeof(PlugInfo))) {
    *error = "the module's descriptor is not a 1080-byte PlugInfo";
    return false;
  }
  if (Narrow(info->filter).find("EMF") == std::string::npos) {
    *error = "the module does not import EMF files";
    return false;
  }
  return true;
}

// Both slash kinds count as separators on each platform, so a path written either way yields its
// last part.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the last extension only: "art/logo.v2.emf" gives "logo.v2". A dot in first place is not
// taken as an extension, so ".emf" stays ".emf" instead of becoming an empty name.
std::string StemOf(const std::string& path) {
  std::string base = BaseName(path);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot != 0) base.resize(dot);
  return base;
}

// Adds a slash only when the folder does not already end in one: "out" and "out/" both give
// "out/a.png" for "a.png". An empty folder leaves the name relative.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

// An explicit -o wins, then --out-dir, then the input's own folder. So "art/logo.emf" goes to
// "art/logo.png", or to "out/logo.png" with --out-dir out. Since the extension is dropped,
// logo.emf and logo.wmf in one folder map to one PNG; MakeTasks catches that clash.
std::string DefaultOutput(const Options& options, const std::string& input) {
  if (!options.output.empty()) return options.output;
  if (input == "-") return options.out_dir.empty() ? "-" : JoinPath(options.out_dir, "stdin.png");
  const std::string base = StemOf(input) + ".png";
  if (!options.out_dir.empty()) return JoinPath(options.out_dir, base);
  const size_t slash = input.find_last_of("/\\");
  return slash == std::string::npos ? base : input.substr(0, slash + 1) + base;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Reading the bytes as unsigned matters: with a signed char, bytes from 0x80 up would be
  // negative and fall into the control character branch. As it is they pass through unchanged, so
  // UTF-8 names stay UTF-8.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonBox(const Box& b) {
  return "[" + std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
         std::to_string(b.bottom) + "]";
}

std::string FormatNumber(double v) {
  char buffer[32];
  // Six significant digits without trailing zeros: 96.0 prints as 96 and 95.25 as 95.25.
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// One unit of a batch: where its bytes come from and where its PNG goes.
struct Task {
  std::string name;    // for messages
  std::string source;  // the argument, or empty when the bytes are already here
  // Filled for pictures taken out of a document, where source stays empty. Converter::Run swaps
  // these bytes out, so a task can be run once only.
  std::vector<uint8_t> bytes;
  std::string early_error;  // refused before decoding (archive bounds, name clashes)
  std::string output;
};

// All that one task wants to print. Workers fill it and the main thread writes it out, so the
// output of two files never interleaves.
struct Result {
  bool ok = true;
  std::string messages;  // lines for standard error
  std::string stdout_text;
  std::vector<uint8_t> stdout_bytes;
};

// Turns one task into one result. The members it uses are not changed after construction, so a
// single instance serves all worker threads at once; the module and the options are held by
// reference and must outlive it.
class Converter {
 public:
  Converter(const PluginModule& module, const Options& options, unsigned encode_threads)
      : module_(module), options_(options), encode_threads_(encode_threads) {}

  Result Run(Task& task) const {
    Result result;
    auto fail = [&](const std::string& reason) {
      result.ok = false;
      result.messages += "qelemf: " + task.name + ": " + reason + "\n";
    };
    // Tasks refused while the batch was built come through here too, so their message appears in
    // the order of the inputs and they count towards the exit status.
    if (!task.early_error.empty()) {
      fail(task.early_error);
      return result;
    }
    MetafileInput input;
    std::string error;
    if (!task.source.empty()) {
      if (!ReadInput(task.source, &input, &error)) {
        fail(error);
        return result;
      }
    } else {
      input.name = task.name;
      // Swapping moves the picture's bytes over without a copy and leaves the task empty, so a
      // finished task no longer holds its data while the rest of the batch runs.
      input.bytes.swap(task.bytes);
    }
    const uint32_t blocks_before = qelHeapLiveBlocks();
    const uint32_t locks_before = qelHeapHeldLocks();
    const MetafileProbe probe = ProbeMetafile(input.bytes.data(), input.bytes.size());
    // The rows go straight into the encoder (--info keeps only the shape): no picture-sized copy is
    // held beside the plug-in's blocks.
    std::vector<uint8_t> png;
    PngRowEncoder encoder(&png, encode_threads_);
    ShapeSink shape_only;  // --info reports the shape, not the pixels
    RowSink* sink = options_.info ? static_cast<RowSink*>(&shape_only) : &encoder;
    // A plain WMF drawn at any other size needs its natural one first: from the conversion alone
    // where this process can make it, else the plug-in decodes the file once more to say.
    PixelSize natural;
    const bool converted = !options_.resolution.IsReference() && ConvertedWmfSize(input, probe, &natural);
    // Finish runs only after a successful render, and its failure counts as a failed render. With
    // --info nothing was encoded, so it is skipped.
    const bool rendered =
        RenderMetafileRows(module_, input, probe, options_.resolution, options_.background, sink, &error,
                           converted ? &natural : nullptr) &&
        (options_.info || encoder.Finish(&error));
    const Picture& picture = options_.info ? shape_only.shape() : encoder.shape();
    if (options_.info) {
      // The JSON object is produced even when rendering failed. It then carries an "error" field
      // in place of the size, while the same reason also goes to standard error and the exit
      // status.
      result.stdout_text = InfoJson(task, input, probe, rendered ? &picture : nullptr, error);
      if (!rendered) fail(error);
    } else if (!rendered) {
      fail(error);
    } else {
      if (task.output == "-") {
        result.stdout_bytes.swap(png);
      } else if (!WriteFile(task.output, png, &error)) {
        fail(error);
      } else if (options_.verbose) {
        result.messages += "qelemf: " + task.name + ": wrote " + task.output + " (" +
                           std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                           (picture.channels == 4 ? ", RGBA" : ", RGB") + ")\n";
      }
    }
    // The per-file comparison is made with a single job only, because decodes running in parallel
    // would show up in each other's counts. For several jobs, Run compares the counts once around
    // the whole batch.
    if (options_.check_leaks && options_.jobs == 1 &&
        (qelHeapLiveBlocks() != blocks_before || qelHeapHeldLocks() != locks_before)) {
      fail("the plug-in left " + std::to_string(qelHeapLiveBlocks() - blocks_before) + " block(s) and " +
           std::to_string(qelHeapHeldLocks() - locks_before) + " lock(s) behind");
    }
    return result;
  }

 private:
  static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::FILE* file = OpenFile(path, "wb");
    if (file == nullptr) {
      *error = "cannot create " + path;
      return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs whether or not the write succeeded, so the handle is released either way. Its
    // result counts because buffered bytes may reach the disk only at that point, and a full disk
    // can first show up there.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      *error = "cannot write " + path;
      return false;
    }
    return true;
  }

  // Builds the object by hand, in a fixed key order and on one line, so a batch gives one line per
  // file. A null picture means that rendering failed and selects the error field.
  std::string InfoJson(const Task& task, const MetafileInput& input, const MetafileProbe& probe,
                       const Picture* picture, const std::string& error) const {
    std::string j = "{\"file\":" + JsonString(task.name) + ",\"kind\":" + JsonString(KindName(probe.kind));
    j += ",\"bytes\":" + std::to_string(input.bytes.size());
    if (probe.is_emf()) j += ",\"frame\":" + JsonBox(probe.frame) + ",\"bounds\":" + JsonBox(probe.bounds);
    if (probe.kind == MetafileKind::kWmfPlaceable) {
      j += ",\"bounds\":" + JsonBox(probe.bounds) + ",\"units_per_inch\":" + std::to_string(probe.units_per_inch);
    }
    if (picture != nullptr) {
      j += ",\"width\":" + std::to_string(picture->width) + ",\"height\":" + std::to_string(picture->height);
      j += ",\"dpi\":" + FormatNumber(picture->dpi);
      j += std::string(",\"mask\":") + (picture->had_mask ? "true" : "false");
    } else {
      j += ",\"error\":" + JsonString(error);
    }
    j += ",\"record_count\":" + std::to_string(probe.record_count) + ",\"records\":{";
    bool first = true;
    for (const auto& [name, count] : probe.records) {
      j += (first ? "" : ",") + JsonString(name) + ":" + std::to_string(count);
      first = false;
    }
    j += "}";
    if (!probe.damage.empty()) j += ",\"damage\":" + JsonString(probe.damage);
    // The skip count needs a canvas size. Without a rendered picture, 256 by 256 stands in, so a
    // file that failed to render still gets its skip counts where they are available.
    const PlaybackSkips skips = CountPlaybackSkips(input, probe, picture != nullptr ? picture->width : 256,
                                                   picture != nullptr ? picture->height : 256);
    if (skips.available) {
      j += ",\"skipped\":{";
      first = true;
      for (const auto& [name, count] : skips.skipped) {
        j += (first ? "" : ",") + JsonString(name) + ":" + std::to_string(count);
        first = false;
      }
      j += "},\"skipped_reason\":\"record types this renderer does not draw\"";
      j += ",\"refused\":" + std::to_string(skips.refused);
      j += ",\"refused_reason\":\"records whose contents fail their own checks (sizes, counts, offsets)\"";
    } else {
      j += ",\"skipped\":null,\"skipped_reason\":\"the system's GDI does not report what it passes over\"";
    }
    return j + "}\n";
  }

  const PluginModule& module_;
  // Refers to the copy that Run made, whose jobs field holds the number of threads really used and
  // not the raw -j value. The leak test above depends on that.
  const Options& options_;
  unsigned encode_threads_;
};

// Builds the batch: plain inputs, or the pictures of each document.
std::vector<Task> MakeTasks(const Options& options, bool* ok) {
  std::vector<Task> tasks;
  for (const std::string& input : options.inputs) {
    if (!options.extract) {
      Task task;
      task.name = input == "-" ? "stdin" : input;
      task.source = input;
      task.output = DefaultOutput(options, input);
      tasks.push_back(std::move(task));
      continue;
    }
    std::vector<ArchivePicture> pictures;
    std::string error;
    const bool read = ExtractPictures(input, &pictures, &error);
    if (!read) {
      // A document that can't be read still becomes a task, with an error and no output, so it is
      // reported like a failed file. Pictures that ExtractPictures did put in the list are still
      // added after it.
      Task task;
      task.name = input;
      task.early_error = error;
      tasks.push_back(std::move(task));
    }
    // Several documents: each output also carries its document's whole name (report.docx and
    // report.odt may hold members of one path).
    std::string document = BaseName(input);
    std::replace(document.begin(), document.end(), '.', '_');
    const std::string prefix = options.inputs.size() > 1 ? SafeFlatName(document) + "_" : "";
    for (ArchivePicture& picture : pictures) {
      Task task;
      task.name = input + ":" + picture.member;
      task.bytes.swap(picture.bytes);
      task.early_error = picture.error;
      // Without --out-dir the pictures go to the current folder, not beside the document. For
      // word/media/image1.emf in a batch of several documents, the prefix comes first, then the
      // picture's flat name, then ".png".
      task.output = JoinPath(options.out_dir.empty() ? "." : options.out_dir, prefix + picture.safe_name + ".png");
      tasks.push_back(std::move(task));
    }
    // A document without pictures is not a failure. It gets this note and adds no task, so the
    // exit status is unaffected.
    if (read && pictures.empty()) {
      std::fprintf(stderr, "qelemf: %s: no EMF or WMF pictures inside\n", input.c_str());
    }
  }
  // Two inputs that would write one file: the later one is refused rather than overwriting.
  std::set<std::string> outputs;
  for (Task& task : tasks) {
    // Tasks that write no file of their own don't claim a name. Without this, an input already
    // refused could block a later one that is able to use the same output.
    if (task.output.empty() || task.output == "-" || !task.early_error.empty()) continue;
    // insert reports false when the path is already in the set. With --info no PNG is written, so
    // a shared name is no reason to refuse the input.
    if (!outputs.insert(task.output).second && !options.info) {
      task.early_error = "its output " + task.output + " is already written by an earlier input";
    }
  }
  *ok = true;
  return tasks;
}

int Run(int argc, char** argv) {
  Options options;
  std::string problem;
  // Options are settled first, so usage errors, --help and --version are answered without loading
  // the plug-in. After a successful load, each way out of this function passes through
  // UnloadPlugin.
  if (!ParseOptions(ProgramArguments(argc, argv), &options, &problem)) {
    if (!problem.empty()) std::fprintf(stderr, "qelemf: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("qelemf %s\n", QELEMF_VERSION);
    return 0;
  }
  const std::string plugin = options.plugin.empty() ? PluginFolder() + "qelEmf.fll" : options.plugin;
  PluginModule module;
  std::string error;
  if (!LoadPlugin(plugin, &module, &error)) {
    std::fprintf(stderr, "qelemf: %s: %s\n", plugin.c_str(), error.c_str());
    return kExitFailed;
  }
  PlugInfo info;
  if (!CheckDescriptor(module, &info, &error)) {
    std::fprintf(stderr, "qelemf: %s: %s\n", plugin.c_str(), error.c_str());
    UnloadPlugin(&module);
    return kExitFailed;
  }
  if (options.plugin_info) {
    std::printf("module: %s\nsize: %d\nkind: %d\nfields: %d %d %d %d %d %d %d %d\ndescription: %s\nfilter: %s\n",
                plugin.c_str(), info.size, info.kind, info.field_4, info.field_12, info.field_16,
                info.field_20, info.field_24, info.field_28, info.field_32, info.field_36,
                Narrow(info.description).c_str(), Narrow(info.filter).c_str());
    UnloadPlugin(&module);
    return 0;
  }

  if (!options.out_dir.empty() && !options.info) {
    // A batch's folder is made as rsvg-convert users expect of a tool that writes many files.
    std::error_code failed;
    // The option's bytes are read as UTF-8 here, whatever the platform's narrow encoding is.
    // Parent folders are made too, and a folder that already exists is not an error.
    std::filesystem::create_directories(std::filesystem::path(std::u8string(options.out_dir.begin(), options.out_dir.end())),
                                        failed);
    if (failed) {
      std::fprintf(stderr, "qelemf: %s: cannot create the folder\n", options.out_dir.c_str());
      UnloadPlugin(&module);
      return kExitFailed;
    }
  }
  bool made = false;
  std::vector<Task> tasks = MakeTasks(options, &made);
  // One thread per file at most, and at least one: -j 8 with 3 files gives 3 jobs, and an empty
  // batch still gives 1, which keeps the division below valid.
  const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs != 0 ? options.jobs : DefaultJobs(),
                                                        static_cast<unsigned>(std::max<size_t>(1, tasks.size()))));
  const uint32_t blocks_before = qelHeapLiveBlocks();
  const uint32_t locks_before = qelHeapHeldLocks();
  Options effective = options;
  effective.jobs = jobs;
  // Processors the batch leaves idle (fewer files than threads) deflate a PNG's bands at once.
  const unsigned wanted = std::min(options.jobs != 0 ? options.jobs : DefaultJobs(), kMaxJobs);
  Converter converter(module, effective, std::clamp(wanted / jobs, 1u, kMaxEncodeThreads));

  // Workers take the next task; the main thread prints each result once all earlier ones are out,
  // so messages keep the order of the inputs whatever finishes first.
  std::vector<Result> results(tasks.size());
  // vector<bool> packs its flags into shared words, so even writes to different entries need the
  // mutex.
  std::vector<bool> done(tasks.size(), false);
  std::mutex mutex;
  std::condition_variable ready;
  // Hands out task numbers. The atomic increment gives each number to one thread, which is what
  // lets a worker use tasks[i] without a lock.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < tasks.size(); i = next++) {
      Result r = converter.Run(tasks[i]);
      // The lock is taken after the conversion, so decoding runs in parallel and the mutex covers
      // just the hand-over.
      std::lock_guard<std::mutex> lock(mutex);
      results[i] = std::move(r);
      done[i] = true;
      // One wake-up is enough, as the main thread is the sole waiter.
      ready.notify_one();
    }
  };
  std::vector<std::thread> threads;
  // Starts jobs - 1 threads; main_worker is the last one. With 3 jobs that is two here plus
  // main_worker, while the main thread itself only prints.
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  std::thread main_worker;
  if (jobs == 1) {
    // With one job the whole batch runs here on the main thread, so all results are ready when the
    // print loop starts and its waits return at once.
    work();
  }
  const bool progress = tasks.size() > 1 && IsTerminal(stderr);
  int status = 0;
  size_t printed = 0;
  if (jobs > 1) main_worker = std::thread(work);
  while (printed < tasks.size()) {
    Result r;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The predicate covers both a spurious wake-up and a result that was finished before the
      // main thread came to wait for it. It also keeps the order: if file 2 finishes before file
      // 1, it stays in its slot until file 1 is printed.
      ready.wait(lock, [&] { return done[printed]; });
      r = std::move(results[printed]);
    }
    // Returns to the start of the line and erases it, because the progress text below is written
    // without a newline and would otherwise run into the next message.
    if (progress) std::fputs("\r\x1b[K", stderr);
    if (!r.ok) status = kExitFailed;
    std::fputs(r.messages.c_str(), stderr);
    std::fputs(r.stdout_text.c_str(), stdout);
    if (!r.stdout_bytes.empty()) {
      // PNG bytes must reach the stream untouched; in text mode Windows would write each 0x0A byte
      // as two bytes.
      SetBinary(stdout);
      std::fwrite(r.stdout_bytes.data(), 1, r.stdout_bytes.size(), stdout);
    }
    ++printed;
    // Not shown after the last file, so no progress text is left on the terminal at the end.
    if (progress && printed < tasks.size()) {
      std::fprintf(stderr, "qelemf: %zu/%zu %s", printed, tasks.size(), BaseName(tasks[printed].name).c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
  }
  // The threads must be finished before the counts below mean anything and before the module is
  // unloaded, since they call into it. Destroying a thread that is still joinable would also end
  // the program.
  for (std::thread& t : threads) t.join();
  if (main_worker.joinable()) main_worker.join();
  if (options.check_leaks && jobs > 1 &&
      (qelHeapLiveBlocks() != blocks_before || qelHeapHeldLocks() != locks_before)) {
    std::fprintf(stderr, "qelemf: the batch left %u block(s) and %u lock(s) behind\n",
                 qelHeapLiveBlocks() - blocks_before, qelHeapHeldLocks() - locks_before);
    status = kExitFailed;
  }
  // The stream's error flag stays set once a write or flush fails, so one test at the end covers
  // the whole batch, for example when the disk behind a redirected output is full.
  if (std::ferror(stdout) != 0) {
    std::fputs("qelemf: cannot write standard output\n", stderr);
    status = kExitFailed;
  }
  UnloadPlugin(&module);
  return status;
}

}  // namespace
}  // namespace qel::cli

int main(int argc, char** argv) { return qel::cli::Run(argc, argv); }
