// Compares two `font_probe faces` outputs (Wine's, ours) request by request, against a list of
// known differences. Prints every difference not listed and every listed request that now agrees
// (so the list cannot go stale), and fails when there is either.
//   face_compare WINE.txt LINUX.txt KNOWN.txt [--rewrite-known]
// A request is the first five tab-separated fields of a line; KNOWN.txt lines are a request,
// a tab and the reason, '#' comments allowed. --rewrite-known writes KNOWN.txt anew from today's
// differences: its comments and the reasons of requests still listed stay, a new difference gets
// the reason "new" for its author to replace.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Request -> answer, in file order; a repeated request keeps its first answer.
bool ReadProbe(const char* path, std::vector<std::string>* order,
               std::map<std::string, std::string>* answers) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t cut = 0;
    for (int field = 0; field < 5 && cut != std::string::npos; ++field) {
      cut = line.find('\t', cut == 0 && field == 0 ? 0 : cut + 1);
    }
    if (cut == std::string::npos) continue;
    std::string request = line.substr(0, cut);
    if (answers->emplace(request, line.substr(cut + 1)).second) order->push_back(request);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool rewrite = argc == 5 && std::string(argv[4]) == "--rewrite-known";
  if (argc != 4 && !rewrite) {
    std::fprintf(stderr, "usage: face_compare WINE.txt LINUX.txt KNOWN.txt [--rewrite-known]\n");
    return 2;
  }
  std::vector<std::string> order, linux_order;
  std::map<std::string, std::string> wine, ours;
  if (!ReadProbe(argv[1], &order, &wine) || !ReadProbe(argv[2], &linux_order, &ours)) {
    std::fprintf(stderr, "face_compare: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  std::map<std::string, std::string> known;  // request -> reason
  std::vector<std::string> comments;
  {
    std::ifstream in(argv[3], std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (line[0] == '#') {
        comments.push_back(line);
        continue;
      }
      size_t cut = 0;
      for (int field = 0; field < 5 && cut != std::string::npos; ++field) {
        cut = line.find('\t', field == 0 ? 0 : cut + 1);
      }
      if (cut == std::string::npos) {
        known[line] = "";
      } else {
        known[line.substr(0, cut)] = line.substr(cut + 1);
      }
    }
  }

  if (rewrite) {
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    for (const std::string& comment : comments) out << comment << '\n';
    int written = 0;
    for (const std::string& request : order) {
      auto it = ours.find(request);
      if (it != ours.end() && it->second == wine[request]) continue;
      auto reason = known.find(request);
      out << request << '\t' << (reason == known.end() ? "new" : reason->second) << '\n';
      ++written;
    }
    std::printf("face_compare: %d known differences written to %s\n", written, argv[3]);
    return out ? 0 : 1;
  }

  int unexpected = 0, stale = 0, listed = 0, same = 0;
  for (const std::string& request : order) {
    auto it = ours.find(request);
    const std::string answer = it == ours.end() ? "(not asked)" : it->second;
    const bool differs = answer != wine[request];
    const bool is_known = known.count(request) != 0;
    if (differs && !is_known) {
      ++unexpected;
      std::printf("differs: %s\n  Wine:  %s\n  ours:  %s\n", request.c_str(), wine[request].c_str(),
                  answer.c_str());
    } else if (!differs && is_known) {
      ++stale;
      std::printf("now agrees, remove from the known list: %s\n", request.c_str());
    } else if (differs) {
      ++listed;
    } else {
      ++same;
    }
  }
  std::printf("face_compare: %d of %zu requests agree, %d known differences, %d unexpected, %d stale\n",
              same, order.size(), listed, unexpected, stale);
  return unexpected == 0 && stale == 0 ? 0 : 1;
}
