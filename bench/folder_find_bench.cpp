// Find in Folder against ripgrep in the same run, on the same generated tree:
// 100k entries whose 20,000 documents hold about 500 MB of text; warm cache,
// medians. Also the first batch, the memory a search takes above idle, and
// how soon a superseded search stops reading.
//
//   ivrel_folder_find_bench [WORK_DIR]      prints rows (see bench/table.py)
//   ivrel_folder_find_bench --peak ROOT Q   (internal) KiB above idle of one search
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_util.h"
#include "commands/folder_find.h"
#include "commands/tree.h"

namespace {

namespace fs = std::filesystem;
using namespace ivrel::bench;
using nlohmann::json;

constexpr std::size_t k_doc_bytes = 25'000;

// About `size` bytes of prose, lines of a dozen words, one line in a hundred
// holding "Needle": the same text for the same `seed`.
std::string prose(std::size_t size, unsigned seed) {
  static const char* const words[] = {
      "the",    "quick",    "brown",       "fox",          "jumps", "over", "lazy",  "dog",
      "reader", "folder",   "search",      "document",     "text",  "with", "some",  "words",
      "line",   "Markdown", "caf\xC3\xA9", "na\xC3\xAFve", "and",   "more", "of",    "to",
      "a",      "heading",  "list",        "table",        "link",  "code", "block", "note"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
  std::uniform_int_distribution<int> rare(0, 99);
  std::string out;
  out.reserve(size + 128);
  while (out.size() < size) {
    for (int w = 0; w < 12; ++w) {
      if (w) out.push_back(' ');
      out += words[pick(rng)];
    }
    if (rare(rng) == 0) out += " Needle";
    out.push_back('\n');
  }
  return out;
}

// Fills every document of the tree (the files its tree lists) with prose;
// answers the bytes written and the documents.
std::pair<std::size_t, std::size_t> fill_documents(const std::string& root) {
  std::size_t bytes = 0, docs = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name[0] == '.' || !ivrel::is_text_name(name)) continue;
    std::string text = prose(k_doc_bytes, static_cast<unsigned>(docs));
    std::ofstream(e.path(), std::ios::binary) << text;
    bytes += text.size();
    ++docs;
  }
  return {bytes, docs};
}

struct run {
  double total = 0;   // seconds
  double first = -1;  // seconds to the first batch
  std::string answer;
};

run search(const std::string& root, const ivrel::find_query& query,
           const ivrel::folder_find_limits& limits = {},
           const std::atomic<bool>* stop_from = nullptr) {
  std::atomic<bool> stop{false};
  run out;
  auto start = clock_type::now();
  auto r = ivrel::find_in_folder(
      root, query, {}, 1, stop_from ? *stop_from : stop,
      [&](std::string) {
        if (out.first < 0) out.first = seconds_since(start);
      },
      limits);
  out.total = seconds_since(start);
  if (!r) throw std::runtime_error("find_in_folder: " + r.message());
  out.answer = r.value();
  return out;
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// Child mode: one search after a warm-up search, the peak resident size
// past the resident size before it (the process idle, the pattern code loaded).
int peak_mode(const std::string& root, const std::string& query) {
  search(root, {query});
  long idle = status_kib("VmRSS:");
  // The high-water mark so far is that of the warm-up; start it again.
  std::ofstream("/proc/self/clear_refs") << "5";
  search(root, {query});
  std::printf("%ld\n", status_kib("VmHWM:") - idle);
  return 0;
}

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") return peak_mode(argv[2], argv[3]);
  const std::string work = make_work_dir(argc > 1 ? argv[1] : "", "ivrel-find-bench");
  const std::string root = work + "/tree";
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::fprintf(stderr, "bench: preparing a 100k-entry tree of documents in %s\n", work.c_str());
  try {
    make_tree(root, 10, 100000);
    auto [bytes, docs] = fill_documents(root);
    const std::string tree = "100k entries, " + std::to_string(bytes >> 20) + " MB in " +
                             std::to_string(docs) + " documents";
    if (!have("rg")) {
      row("Find in Folder vs ripgrep: no rg (scripts/setup.sh bench installs it)", "not measured",
          "-", 0, "");
    } else {
      std::vector<double> firsts;
      auto literal = compare(
          7, [&] { firsts.push_back(search(root, {"needle"}).first); },
          [&] {
            return run_tool({"rg", "-i", "-c", "--no-ignore", "needle", root});
          });
      row("find_in_folder \"needle\" in any case, " + tree + " vs rg -i -c --no-ignore",
          ms(literal.ivrel), ms(literal.reference), literal.ivrel / literal.reference, "<= 1.5");
      row("find_in_folder \"needle\": the first batch (median)", ms(median(firsts)), "-", 0,
          "ivrel <= 100");
      auto regex = compare(
          7,
          [&] {
            search(root, {"Needle|lazy dog", true, false, true});
          },
          [&] {
            return run_tool({"rg", "-c", "--no-ignore", "Needle|lazy dog", root});
          });
      row("find_in_folder /Needle|lazy dog/ (regex, match case), " + tree + " vs rg -c --no-ignore",
          ms(regex.ivrel), ms(regex.reference), regex.ivrel / regex.reference, "<= 2");
    }

    // Memory, in a fresh process.
    {
      std::string cmd = self + " --peak '" + root + "' needle";
      FILE* p = popen(cmd.c_str(), "r");
      long kib = -1;
      if (!p || std::fscanf(p, "%ld", &kib) != 1) throw std::runtime_error("peak run failed");
      pclose(p);
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.1f MiB", static_cast<double>(kib) / 1024);
      row("find_in_folder \"needle\": memory above idle during a search, " + tree, shown, "-", 0,
          "ivrel <= 64");
    }

    // A search superseded part way (once it has read 2,000 documents): how
    // many documents it begins to read after the stop, and how soon it answers.
    {
      std::vector<double> answers;
      std::size_t late = 0;
      for (int i = 0; i < 5; ++i) {
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> reads{0}, after{0};
        std::atomic<clock_type::rep> stopped_at{0};
        ivrel::folder_find_limits limits;
        limits.before_read = [&](const std::string&) {
          if (stop) {
            ++after;
          } else if (++reads == 2000) {
            stopped_at = clock_type::now().time_since_epoch().count();
            stop = true;
          }
        };
        search(root, {"Needle|lazy dog", true, false, true}, limits, &stop);
        auto ended = clock_type::now().time_since_epoch().count();
        late = std::max<std::size_t>(late, after);
        answers.push_back(
            std::chrono::duration<double>(clock_type::duration(ended - stopped_at)).count());
      }
      row("find_in_folder superseded after 2,000 documents: its answer after the stop (worst of 5)",
          ms(*std::max_element(answers.begin(), answers.end())), "-", 0, "ivrel <= 50");
      row("find_in_folder superseded: documents it began to read after the stop (most of 5)",
          std::to_string(late), "-", 0, "");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
