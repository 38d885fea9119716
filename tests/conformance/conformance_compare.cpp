// conformance_compare: judges a linux dump folder against the win32 (Wine) one, exactly.
// Owns the verdict and the failure images; never renders anything itself.
//
// usage: conformance_compare <expected_dir> <actual_dir> <known_differences.txt> <report_dir>
//            [--rewrite-known]
// Exit 0 when every difference is listed as known, 1 otherwise. A listed scenario that now matches is
// reported so the list can shrink. --rewrite-known rewrites the list to exactly the scenarios that
// differ now, keeping each one's reason and its comment lines, marking new ones for a person to explain.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/conformance/dump_format.h"
#include "tests/support/image_file.h"

namespace qel::conformance {

namespace {

namespace fs = std::filesystem;

// Pairs the dump files of two folders by name, compares them byte for byte and folds the results
// into one verdict per scenario, which may own several files. ReadKnown loads the list of accepted
// differences, CompareFile explains each mismatch and writes images for differing pixels, and Main
// collects the texts in a map keyed by scenario. FindKnown then sorts those scenarios into listed
// and unexpected ones. The list is consulted only after all comparing is done, and its used flags
// must be set before unused entries can be reported.
struct Known {
  std::string pattern;  // exact name, or a prefix ending in '*'
  std::string reason;
  bool used = false;
};

// The first word of a line is the pattern and the rest its reason: "arc_* pen width" gives "arc_*"
// and "pen width". Blank lines and lines starting with # are skipped. An unreadable file gives an
// empty list, so every difference then counts as unexpected.
std::vector<Known> ReadKnown(const std::string& path) {
  std::vector<Known> known;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return known;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t end = line.find_first_of(" \t", start);
    Known k;
    k.pattern = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos) {
      const size_t r = line.find_first_not_of(" \t", end);
      if (r != std::string::npos) k.reason = line.substr(r);
    }
    known.push_back(k);
  }
  return known;
}

// The first entry that fits wins, in file order, so an exact name listed after a family that
// covers it is not reached. The result points into the vector, which must not grow while the
// pointer is in use.
Known* FindKnown(std::vector<Known>& known, const std::string& scenario) {
  for (Known& k : known) {
    if (!k.pattern.empty() && k.pattern.back() == '*') {
      // Compares everything before the star: "arc*" checks three characters, and a scenario
      // shorter than that does not match.
      if (scenario.compare(0, k.pattern.size() - 1, k.pattern, 0, k.pattern.size() - 1) == 0) return &k;
    } else if (k.pattern == scenario) {
      return &k;
    }
  }
  return nullptr;
}

std::string ScenarioOf(const std::string& file) {
  const size_t at = file.find('@');
  if (at != std::string::npos) return file.substr(0, at);
  return file.substr(0, file.size() - 4);  // ".qcd"
}

test::RgbImage ToImage(const DumpFile& d) {
  test::RgbImage img;
  img.width = static_cast<int32_t>(d.width);
  img.height = static_cast<int32_t>(DumpRows(d));
  img.argb.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height));
  for (uint32_t y = 0; y < DumpRows(d); ++y) {
    for (uint32_t x = 0; x < d.width; ++x) {
      // The dump's colour fills the low 24 bits, and the top byte makes the pixel opaque.
      img.argb[static_cast<size_t>(y) * d.width + x] = 0xFF000000u | DumpPixelRgb(d, x, y);
    }
  }
  return img;
}

// Lines present in one log and not at the same place in the other.
std::string LogDiff(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string le, la, out;
  int line = 0;
  int shown = 0;
  while (true) {
    // Both logs advance on every round, even after one has ended, so the comparison is strictly by
    // position: one inserted line can make all the following ones differ.
    const bool he = static_cast<bool>(std::getline(e, le));
    const bool ha = static_cast<bool>(std::getline(a, la));
    if (!he && !ha) break;
    ++line;
    if (!he) le = "<none>";
    if (!ha) la = "<none>";
    // Counts only differing lines and prints the first six; the line number keeps counting every
    // line.
    if (le != la && shown++ < 6) {
      out += "    log line " + std::to_string(line) + ": expected " + le + ", got " + la + "\n";
    }
  }
  return out;
}

struct FileResult {
  bool match = true;
  std::string detail;
};

// Both dumps must be read and decoded before they can count as equal, so two identical but damaged
// files do not pass. The name, without its extension, becomes the base of the image files.
FileResult CompareFile(const std::string& name, const fs::path& expected_path,
                       const fs::path& actual_path, const fs::path& report_dir) {
  FileResult r;
  std::vector<uint8_t> eb, ab;
  DumpFile e, a;
  if (!ReadWholeFile(expected_path.string(), &eb) || !DecodeDump(eb, &e)) {
    r.match = false;
    r.detail = "    expected dump unreadable\n";
    return r;
  }
  if (!fs::exists(actual_path)) {
    r.match = false;
    r.detail = "    no linux output (scenario failed to run)\n";
    return r;
  }
  if (!ReadWholeFile(actual_path.string(), &ab) || !DecodeDump(ab, &a)) {
    r.match = false;
    r.detail = "    linux dump unreadable\n";
    return r;
  }
  // Equality of the whole files decides the verdict; what follows only describes the difference.
  if (eb == ab) return r;
  r.match = false;
  // The pixel loop below walks both dumps with the expected one's dimensions, so differing sizes
  // or depths have to end the comparison here.
  if (e.width != a.width || e.height != a.height || e.bit_count != a.bit_count) {
    r.detail = "    format differs\n";
    return r;
  }
  r.detail += LogDiff(e.log, a.log);
  if (e.colors != a.colors) {
    // Ends at the first differing entry, or at the shorter table's length when one is the start of
    // the other. For tables of 2 and 4 entries that agree so far it reports entry 2, printing the
    // absent colour as 000000.
    size_t first = 0;
    while (first < std::min(e.colors.size(), a.colors.size()) && e.colors[first] == a.colors[first]) ++first;
    char buf[160];
    std::snprintf(buf, sizeof buf, "    colour table differs from entry %zu (expected %06X, got %06X)\n",
                  first, first < e.colors.size() ? e.colors[first] : 0u,
                  first < a.colors.size() ? a.colors[first] : 0u);
    r.detail += buf;
  }
  size_t count = 0;
  std::string first_few;
  for (uint32_t y = 0; y < DumpRows(e); ++y) {
    for (uint32_t x = 0; x < e.width; ++x) {
      const uint32_t ev = DumpPixelValue(e, x, y), av = DumpPixelValue(a, x, y);
      if (ev == av) continue;
      // Every differing pixel is counted, but only the first eight are spelled out.
      if (count++ < 8) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " (%u,%u) %X/%X", x, y, ev, av);
        first_few += buf;
      }
    }
  }
  if (count > 0) {
    r.detail += "    " + std::to_string(count) + " pixel(s) differ, (x,y) expected/got:" + first_few + "\n";
    const test::RgbImage ei = ToImage(e), ai = ToImage(a);
    // Small canvases are blown up to be readable; large ones are left as they are.
    const int32_t zoom = std::clamp<int32_t>(512 / std::max<int32_t>(1, std::max(ei.width, ei.height)), 1, 8);
    const std::string base = (report_dir / name).string();
    // With a longest side of 100 the zoom is 512 / 100 = 5; 20 would give 25 and is held to 8, and
    // 1000 gives 0 and is raised to 1.
    test::WritePng(base + ".expected.png", test::Magnify(ei, zoom));
    test::WritePng(base + ".actual.png", test::Magnify(ai, zoom));
    test::WritePng(base + ".diff.png", test::Magnify(test::DiffImage(ei, ai), zoom));
  } else if (e.bits != a.bits) {
    r.detail += "    pixels agree, row padding bytes differ\n";
  }
  return r;
}

// Returns 2 for missing arguments, and 1 both for unexpected differences and for an expected
// folder without dumps.
int Main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <expected_dir> <actual_dir> <known> <report_dir>\n", argv[0]);
    return 2;
  }
  const fs::path expected_dir = argv[1], actual_dir = argv[2], report_dir = argv[4];
  std::vector<Known> known = ReadKnown(argv[3]);
  const bool rewrite = argc > 5 && std::string(argv[5]) == "--rewrite-known";
  // Passing ec makes a folder that cannot be opened look empty instead of throwing. For the
  // expected folder that leads to the error exit below; for the actual one, each dump is reported
  // as having no output.
  std::error_code ec;
  fs::create_directories(report_dir, ec);

  std::vector<std::string> files;
  std::string reference_crashes;
  for (const auto& entry : fs::directory_iterator(expected_dir, ec)) {
    const std::string f = entry.path().filename().string();
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".qcd") == 0) files.push_back(f);
    // Nothing to compare against; worth a line, since the platform itself fell over.
    if (f.size() > 6 && f.compare(f.size() - 6, 6, ".crash") == 0) {
      reference_crashes += "crashed on win32, not compared: " + f.substr(0, f.size() - 6) + "\n";
    }
  }
  // Directory order is unspecified; sorting keeps the order of the details the same from run to
  // run.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "no expected dumps in %s\n", argv[1]);
    return 1;
  }

  // Holds only scenarios that differ, while the set below holds all of them; absence from this map
  // is what counts as a match.
  std::map<std::string, std::string> details;  // scenario -> what differs
  std::set<std::string> scenarios;
  for (const std::string& f : files) {
    const std::string scenario = ScenarioOf(f);
    scenarios.insert(scenario);
    // A crash note outranks any dumps of that scenario in the actual folder, which are then not
    // compared.
    const fs::path crash = actual_dir / (scenario + ".crash");
    FileResult r;
    if (fs::exists(crash)) {
      std::vector<uint8_t> note;
      ReadWholeFile(crash.string(), &note);
      r.match = false;
      r.detail = "    crashed: " + std::string(note.begin(), note.end());
    } else {
      r = CompareFile(f.substr(0, f.size() - 4), expected_dir / f, actual_dir / f, report_dir);
    }
    if (!r.match) {
      std::string& d = details[scenario];
      // The crash note belongs to the scenario, so each of its files would find it again; it is
      // recorded for the first file only.
      if (d.find("crashed:") == std::string::npos) d += "  " + f + "\n" + r.detail;
    }
  }

  // Where the reference fell over there is nothing to compare, but the linux side must still live.
  for (const auto& entry : fs::directory_iterator(actual_dir, ec)) {
    const std::string f = entry.path().filename().string();
    if (f.size() <= 6 || f.compare(f.size() - 6, 6, ".crash") != 0) continue;
    const std::string scenario = f.substr(0, f.size() - 6);
    // Scenarios with expected dumps had their crash notes handled in the loop above.
    if (scenarios.count(scenario) != 0) continue;
    std::vector<uint8_t> note;
    ReadWholeFile(entry.path().string(), &note);
    // Entered in both collections, so the crash passes through the list of known differences like
    // any other mismatch.
    scenarios.insert(scenario);
    details[scenario] = "  linux crashed where win32 did too: " + std::string(note.begin(), note.end());
  }

  int unexpected = 0, listed = 0, fixed = 0;
  std::string report = reference_crashes;
  for (const std::string& s : scenarios) {
    Known* k = FindKnown(known, s);
    const auto it = details.find(s);
    if (k) k->used = true;
    if (it == details.end()) {
      // Only an exact entry can be declared obsolete by one matching scenario; a family may still
      // be needed for its other members.
      if (k && k->pattern == s) {
        ++fixed;
        report += "NOW MATCHES (remove from known_differences.txt): " + s + "\n";
      }
      continue;
    }
    if (k) {
      ++listed;
      report += "known difference: " + s + " (" + k->reason + ")\n" + it->second;
    } else {
      ++unexpected;
      report += "UNEXPECTED DIFFERENCE: " + s + "\n" + it->second;
    }
  }
  for (const Known& k : known) {
    if (!k.used) report += "known_differences.txt names no scenario: " + k.pattern + "\n";
    if (k.pattern.empty() || k.pattern.back() != '*') continue;
    // A family entry: say which of its members already match, so the entry can be narrowed.
    std::string members;
    int matched = 0, all = 0;
    for (const std::string& s : scenarios) {
      // Looks the scenario up again instead of testing the prefix, so members claimed by an
      // earlier entry are not credited to this one.
      if (FindKnown(known, s) != &k) continue;
      ++all;
      if (details.count(s) == 0) {
        ++matched;
        members += " " + s;
      }
    }
    if (matched > 0) {
      report += "family " + k.pattern + ": " + std::to_string(matched) + " of " + std::to_string(all) +
                " now match:" + members + "\n";
    }
  }
  const size_t total = scenarios.size();
  // Cannot go below zero, because every key of the map is also in the set: 10 scenarios with 3
  // differing leave 7.
  const size_t matching = total - details.size();
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "conformance: %zu scenarios, %zu match exactly, %d known differences, %d unexpected, "
                "%d listed but matching\n",
                total, matching, listed, unexpected, fixed);
  report += summary;
  std::fputs(report.c_str(), stdout);
  // The report and the counts were made with the old list, so rewriting does not change this run's
  // exit code.
  if (rewrite) {
    std::vector<uint8_t> old;
    ReadWholeFile(argv[3], &old);
    std::string text;
    std::istringstream in(std::string(old.begin(), old.end()));
    std::string line;
    while (std::getline(in, line)) {
      // Kept lines are gathered first and so end up as one block above all the entries.
      if (line.empty() || line[0] == '#') text += line + "\n";
    }
    for (const auto& [scenario, detail] : details) {
      // A family entry is replaced by one line for each member that differs, each carrying the
      // family's reason.
      const Known* k = FindKnown(known, scenario);
      // The first line that says what differs, not which file.
      std::istringstream lines(detail);
      std::string first, l;
      while (std::getline(lines, l)) {
        if (l.size() < 4 || l.compare(l.size() - 4, 4, ".qcd") != 0) {
          first = l.substr(l.find_first_not_of(' ') == std::string::npos ? 0 : l.find_first_not_of(' '));
          break;
        }
      }
      std::string reason = k ? k->reason : "NEW, explain: " + first;
      std::string name = scenario;
      // Pads to 41 columns, but always by at least one space, since ReadKnown needs a blank to
      // split name from reason. A 12-character name becomes 41 wide, a 45-character one 46.
      name.resize(std::max<size_t>(name.size() + 1, 41), ' ');
      text += name + reason + "\n";
    }
    WriteWholeFile(argv[3], std::vector<uint8_t>(text.begin(), text.end()));
  }
  WriteWholeFile((report_dir / "report.txt").string(), std::vector<uint8_t>(report.begin(), report.end()));
  // Listed differences and entries that now match are reported without failing the run.
  return unexpected == 0 ? 0 : 1;
}

}  // namespace

}  // namespace qel::conformance

int main(int argc, char** argv) { return qel::conformance::Main(argc, argv); }
