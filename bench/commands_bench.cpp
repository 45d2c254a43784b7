// Timings of the document file services against the system tools that do the
// same raw work, measured in one run on the same files with a warm cache.
//
//   ivrel_commands_bench [WORK_DIR]        prints rows: figure TAB ivrel TAB
//                                          reference TAB ratio TAB target
//   ivrel_commands_bench --peak FILE MODE  (internal) peak memory of one read
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_util.h"
#include "bridge.h"
#include "commands/documents.h"
#include "commands/ingest.h"
#include "commands/tree.h"
#include "scripted_dialogs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace ivrel::bench;

// UTF-8 Markdown of exactly `size` bytes: mostly ASCII, some accented letters,
// dashes and symbols on every line.
std::string make_text(std::size_t size) {
  const std::string line =
      "Some *Markdown* text: caf\xC3\xA9, na\xC3\xAFve \xE2\x80\x94 done \xE2\x9C\x93 and more "
      "words to fill the line.\n";
  std::string s;
  s.reserve(size);
  while (s.size() + line.size() <= size) s += line;
  s.append(size - s.size(), 'x');
  return s;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

long maxrss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Child mode: reads FILE (the routine alone, or the whole command with its
// JSON answer) and prints the peak resident size in KiB.
int peak_mode(const std::string& file, const std::string& mode) {
  if (mode == "routine") {
    auto r = ivrel::read_doc(file);
    if (!r) return 1;
  } else {
    ivrel::scripted_dialogs dialogs;
    for (const auto& c : ivrel::host_commands(dialogs))
      if (c.name == "read_doc") {
        auto r = c.run(nlohmann::json{{"path", file}});
        if (!r) return 1;
      }
  }
  std::printf("%ld\n", maxrss_kib());
  return 0;
}

double peak_ratio(const std::string& self, const std::string& file, const std::string& mode,
                  long& kib) {
  std::string cmd = self + " --peak '" + file + "' " + mode;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p || std::fscanf(p, "%ld", &kib) != 1) throw std::runtime_error("peak run failed");
  pclose(p);
  return static_cast<double>(kib) * 1024 / static_cast<double>(fs::file_size(file));
}

ivrel::FolderResult synthetic_tree(int dirs, int files_per_dir) {
  ivrel::FolderResult f{"notes", {}};
  for (int d = 0; d < dirs; ++d) {
    ivrel::TreeNode dir{
        "Folder " + std::to_string(d), "/home/user/notes/Folder " + std::to_string(d), true, {}};
    for (int i = 0; i < files_per_dir; ++i) {
      std::string name = "Document \"" + std::to_string(i) + "\".md";
      dir.children.push_back({name, dir.path + "/" + name, false, {}});
    }
    f.tree.push_back(std::move(dir));
  }
  return f;
}

nlohmann::ordered_json as_library_json(const std::vector<ivrel::TreeNode>& nodes) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& n : nodes) {
    nlohmann::ordered_json j;
    j["name"] = n.name;
    j["path"] = n.path;
    j["kind"] = n.is_dir ? "dir" : "file";
    if (n.is_dir)
      j["children"] = as_library_json(n.children);
    else
      j["ref"] = n.path;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") return peak_mode(argv[2], argv[3]);
  const std::string work = make_work_dir(argc > 1 ? argv[1] : "", "ivrel-bench");
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::fprintf(stderr, "bench: preparing files in %s\n", work.c_str());
  try {
    // Folder scans.
    for (auto [label, tops, entries] :
         {std::tuple{"100k", 10, 100000}, std::tuple{"10k", 1, 10000}}) {
      std::string root = work + "/tree-" + label;
      make_tree(root, tops, entries);
      std::size_t bytes = 0;
      auto t = compare(
          label == std::string("100k") ? 7 : 15,
          [&] { bytes = ivrel::to_json(ivrel::make_folder_result(root)).size(); },
          [&] {
            return run_tool({"find", root, "-printf", ""});
          });
      row(std::string("build_tree+JSON, ") + label + " entries (" + std::to_string(bytes >> 10) +
              " KiB JSON) vs find -printf ''",
          ms(t.ivrel), ms(t.reference), t.ivrel / t.reference, "<= 1.5");
    }

    // Reads.
    std::string big;
    for (std::size_t mb : {1, 10, 100}) {
      std::string file = work + "/doc-" + std::to_string(mb) + "mb.md";
      std::string text = make_text(mb << 20);
      write_file(file, text);
      if (mb == 100) big = std::move(text);
      auto t = compare(
          mb == 100 ? 7 : 15,
          [&] {
            if (!ivrel::read_doc(file)) throw std::runtime_error("read_doc failed");
          },
          [&] {
            return run_tool({"cat", file});
          });
      row("read_doc, " + std::to_string(mb) + " MB UTF-8 vs cat FILE > /dev/null", ms(t.ivrel),
          ms(t.reference), t.ivrel / t.reference, mb == 100 ? "<= 1.5" : "");
    }

    // The whole command: the read and its JSON answer.
    {
      std::string file = work + "/doc-100mb.md";
      ivrel::scripted_dialogs dialogs;
      auto commands = ivrel::host_commands(dialogs);
      const ivrel::command_spec* read = nullptr;
      for (const auto& c : commands)
        if (c.name == "read_doc") read = &c;
      const nlohmann::json args{{"path", file}};
      auto t = compare(
          7,
          [&] {
            if (!read->run(args)) throw std::runtime_error("read_doc command failed");
          },
          [&] {
            return run_tool({"cat", file});
          });
      row("read_doc command (read + JSON answer), 100 MB vs cat FILE > /dev/null", ms(t.ivrel),
          ms(t.reference), t.ivrel / t.reference, "");
    }

    // Peak memory of a 100 MB read, in a fresh process.
    {
      std::string file = work + "/doc-100mb.md";
      long kib = 0;
      double routine = peak_ratio(self, file, "routine", kib);
      row("read_doc peak memory, 100 MB (x file size)", std::to_string(kib >> 10) + " MiB", "-",
          routine, "< 3");
      double command = peak_ratio(self, file, "command", kib);
      row("read_doc command with its JSON answer, peak memory, 100 MB (x file size)",
          std::to_string(kib >> 10) + " MiB", "-", command, "< 3");
    }

    // Saves, flushed to disk, against a copy and a flush of the copy.
    {
      std::string source = work + "/doc-100mb.md";
      std::string ours = work + "/saved.md", theirs = work + "/copied.md";
      auto t = compare(
          5,
          [&] {
            if (!ivrel::save_doc(ours, big)) throw std::runtime_error("save_doc failed");
          },
          [&] {
            return run_tool({"cp", source, theirs}) + run_tool({"sync", theirs});
          });
      row("save_doc, 100 MB vs cp + sync FILE", ms(t.ivrel), ms(t.reference), t.ivrel / t.reference,
          "<= 2");
      fs::remove(ours);
      fs::remove(theirs);
    }
    big.clear();
    big.shrink_to_fit();

    // Drops: 1,000 paths, documents and other files, against stat on them.
    {
      std::vector<std::string> paths;
      std::string dir = work + "/dropped";
      fs::create_directories(dir);
      for (int i = 0; i < 1000; ++i) {
        std::string p =
            dir + "/" +
            (i % 3 ? "doc-" + std::to_string(i) + ".md" : "pic-" + std::to_string(i) + ".png");
        touch(p);
        paths.push_back(p);
      }
      std::vector<std::string> stat_args = {"stat", "--printf="};
      stat_args.insert(stat_args.end(), paths.begin(), paths.end());
      std::size_t docs = 0;
      auto t = compare(
          15, [&] { docs = ivrel::to_json(ivrel::ingest_paths(paths)).size(); },
          [&] { return run_tool(stat_args); });
      row("ingest_paths+JSON, 1,000 paths vs stat on them", ms(t.ivrel), ms(t.reference),
          t.ivrel / t.reference, "");
    }

    // JSON of a 100k-entry tree against the JSON library on the same tree.
    {
      auto tree = synthetic_tree(1000, 99);
      auto lib = nlohmann::ordered_json{{"root", tree.root}, {"tree", as_library_json(tree.tree)}};
      std::size_t a = 0, b = 0;
      std::vector<double> ours, theirs;
      for (int i = 0; i < 7; ++i) {
        ours.push_back(time_it([&] { a = ivrel::to_json(tree).size(); }));
        theirs.push_back(time_it([&] { b = lib.dump().size(); }));
      }
      if (a != b) throw std::runtime_error("JSON sizes differ");
      row("JSON of a 100k-entry tree (" + std::to_string(a >> 20) + " MiB) vs nlohmann dump",
          ms(median(ours)), ms(median(theirs)), median(ours) / median(theirs), "");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
