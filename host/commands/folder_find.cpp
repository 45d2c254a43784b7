// The folder search: the walk, the workers that read and search, and the one
// thread that puts their results back in tree order and sends them.
//
// A batch, and the answer, are JSON objects:
//   batch:  {"search":ID,"docs":[DOC...],TOTALS}
//   answer: {"search":ID,TOTALS,"cut":[REASON...]?,"batches":N,"stopped":BOOL}
//           (N: the batches sent before it, which may reach the page after it)
//   TOTALS: "files":searched so far,"matched":documents with a match,
//           "lines":lines with a match,"shown":lines sent with their text,
//           "more":lines not sent,"moreDocs":documents holding those,
//           "failed":documents that could not be searched
//   DOC:    {"name","path","ref"?(exact form),"dir"(folder relative to the
//           searched one),"count":lines with a match,"matches":the matches
//           on them,"found":[LINE...],
//           "error"?:why it was not searched (to the end),
//           "continued"?:true (more lines of the document before it)}
//   LINE:   {"line":N,"column":C,"text":T,"tail"?:true,"marks":[[S,E]...]}
//           (columns and marks count UTF-16 units from after a leading
//           byte-order mark, which the page never shows)
#include "commands/folder_find.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <optional>
#include <thread>

#include "commands/documents.h"
#include "commands/json_string.h"
#include "commands/path_ref.h"
#include "commands/paths.h"
#include "commands/utf8.h"

namespace ivrel {
namespace {

using clock_type = std::chrono::steady_clock;

struct doc_entry {
  std::string name;
  std::string path;   // as text
  std::string ref;    // the exact form, when it differs from `path`
  std::string dir;    // the folder it is in, relative to the searched one
  std::string bytes;  // the path to read
};

// The tree's documents, in its order.
void flatten(const std::vector<TreeNode>& nodes, const std::string& prefix,
             std::vector<doc_entry>& out) {
  for (const auto& n : nodes) {
    if (n.is_dir) {
      flatten(n.children, prefix, out);
      continue;
    }
    std::string rel = n.path.starts_with(prefix) ? n.path.substr(prefix.size()) : n.path;
    auto slash = rel.rfind('/');
    out.push_back({n.name, n.path, n.ref, slash == std::string::npos ? "" : rel.substr(0, slash),
                   n.ref.empty() ? n.path : path_of_ref(n.ref)});
  }
}

// The text as the page shows it: without a leading byte-order mark, so that
// the columns sent are the page's (ui/text/byteOrderMark.ts).
std::string_view without_bom(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

struct outcome {
  text_matches found;
  std::optional<std::string> failure;  // the read's refusal
};

// Bounds the bytes of documents held by all workers together.
class memory_gate {
 public:
  explicit memory_gate(std::size_t cap) : cap_(cap) {}

  // Waits for room for `n` bytes (a document alone always gets in); false
  // when `stop` turned true meanwhile.
  bool acquire(std::size_t n, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (used_ > 0 && used_ + n > cap_) {
      if (stop.load(std::memory_order_relaxed)) return false;
      room_.wait_for(lock, std::chrono::milliseconds(5));
    }
    used_ += n;
    return true;
  }

  void release(std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      used_ -= n;
    }
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t cap_;
  std::size_t used_ = 0;
};

struct totals {
  std::size_t files = 0, matched = 0, lines = 0, shown = 0, more = 0, more_docs = 0, failed = 0;
};

void append_totals(std::string& out, const totals& t) {
  out += "\"files\":" + std::to_string(t.files) + ",\"matched\":" + std::to_string(t.matched) +
         ",\"lines\":" + std::to_string(t.lines) + ",\"shown\":" + std::to_string(t.shown) +
         ",\"more\":" + std::to_string(t.more) + ",\"moreDocs\":" + std::to_string(t.more_docs) +
         ",\"failed\":" + std::to_string(t.failed);
}

void append_line(std::string& out, const found_line& l) {
  out += "{\"line\":" + std::to_string(l.line) + ",\"column\":" + std::to_string(l.column) +
         ",\"text\":";
  append_json_string(out, l.text);
  if (l.tail) out += ",\"tail\":true";
  out += ",\"marks\":[";
  for (std::size_t i = 0; i < l.marks.size(); ++i) {
    if (i) out.push_back(',');
    out += "[" + std::to_string(l.marks[i].first) + "," + std::to_string(l.marks[i].second) + "]";
  }
  out += "]}";
}

// One document of a batch: its matching lines from `from` to `to` of `found`.
void append_doc(std::string& out, const doc_entry& d, const text_matches& found, std::size_t from,
                std::size_t to, const std::optional<std::string>& error) {
  out += "{\"name\":";
  append_json_string(out, d.name);
  out += ",\"path\":";
  append_json_string(out, d.path);
  if (!d.ref.empty()) {
    out += ",\"ref\":";
    append_json_string(out, d.ref);
  }
  out += ",\"dir\":";
  append_json_string(out, d.dir);
  out += ",\"count\":" + std::to_string(found.lines) +
         ",\"matches\":" + std::to_string(found.matches) + ",\"found\":[";
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out.push_back(',');
    append_line(out, found.shown[i]);
  }
  out.push_back(']');
  if (error) {
    out += ",\"error\":";
    append_json_string(out, *error);
  }
  if (from > 0) out += ",\"continued\":true";
  out.push_back('}');
}

// One search's shared state: the documents, the workers' results by index,
// and the window of documents ahead of the sender that workers may take.
class search_run {
 public:
  search_run(std::vector<doc_entry> docs, const find_pattern& pattern,
             const std::vector<doc_edit>& edits, const std::atomic<bool>& stop,
             const folder_find_limits& limits)
      : docs_(std::move(docs)),
        pattern_(pattern),
        stop_(stop),
        limits_(limits),
        gate_(limits.memory),
        results_(docs_.size()) {
    for (const auto& e : edits) edits_.emplace(e.path, &e.text);
    unsigned cores = limits.threads ? limits.threads : std::thread::hardware_concurrency();
    threads_ = std::max<std::size_t>(1, std::min<std::size_t>(cores ? cores : 1, docs_.size()));
    // Results wait in order for the sender: enough per worker to keep every
    // worker busy past a slow document (the lines they hold are bounded by
    // held_lines).
    window_ = 32 * threads_ + 64;
  }

  const std::vector<doc_entry>& docs() const { return docs_; }

  void start() {
    for (std::size_t i = 0; i < threads_; ++i) workers_.emplace_back([this] { work(); });
  }

  void join() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ahead_.notify_all();
    for (auto& t : workers_) t.join();
  }

  // The results from document `from` on that are there, in order (waiting
  // up to `wait` for the first); empty when none came in time. Moves the
  // window on past them.
  std::vector<outcome> take(std::size_t from, std::chrono::milliseconds wait) {
    std::vector<outcome> out;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, wait, [&] { return results_[from].has_value(); })) return out;
    for (std::size_t i = from; i < results_.size() && results_[i]; ++i) {
      out.push_back(std::move(*results_[i]));
      results_[i].reset();
    }
    sent_ = from + out.size();
    bool wake = waiting_ > 0;
    lock.unlock();
    if (wake) ahead_.notify_all();
    return out;
  }

  // Lines sent so far: a worker keeps no more lines than may still be shown.
  std::atomic<std::size_t> shown{0};

  // Document `doc` read and searched, keeping its first `keep` lines.
  outcome search(find_matcher& matcher, const doc_entry& doc, std::size_t keep) {
    outcome out;
    try {
      if (auto e = edits_.find(doc.bytes); e != edits_.end()) {
        out.found = search_text(matcher, without_bom(*e->second), keep, &stop_);
        return out;
      }
      if (limits_.before_read) limits_.before_read(doc.bytes);
      struct stat st;
      std::size_t size = stat(doc.bytes.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                             ? static_cast<std::size_t>(st.st_size)
                             : 0;
      size = std::min(size, limits_.memory);
      if (!gate_.acquire(size, stop_)) return out;
      auto text = read_doc(doc.bytes, k_read_limit, &stop_);
      if (text)
        out.found = search_text(matcher, without_bom(text.value()), keep, &stop_);
      else
        out.failure = text.message();
      gate_.release(size);
    } catch (const std::exception& e) {
      out.failure = e.what();
    }
    return out;
  }

  // The lines a taken result kept are no longer held for the sender.
  void taken(const outcome& o) { kept_ -= o.found.shown.size(); }

 private:
  void work() {
    find_matcher matcher(pattern_);
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        ahead_.wait(lock,
                    [&] { return done_ || next_ >= docs_.size() || next_ < sent_ + window_; });
        --waiting_;
        if (done_ || next_ >= docs_.size()) return;
        i = next_++;
      }
      if (stop_.load(std::memory_order_relaxed)) return;
      outcome out = search(matcher, docs_[i], keep_now());
      kept_ += out.found.shown.size();
      bool head;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[i] = std::move(out);
        head = i == sent_;
      }
      // The sender waits for the first result it has not taken; the others
      // it finds there when it comes to them.
      if (head) ready_.notify_one();
    }
  }

  // What a worker keeps of a document's lines: no more than may still be
  // shown, nor more than the room left for all results that wait (the
  // sender searches a document again in the rare case it kept too few).
  std::size_t keep_now() const {
    std::size_t keep = limits_.shown_lines - std::min(limits_.shown_lines, shown.load());
    std::size_t budget = limits_.held_lines, held = kept_.load();
    return std::min(keep, budget > held ? budget - held : 0);
  }

  std::vector<doc_entry> docs_;
  const find_pattern& pattern_;
  std::map<std::string, const std::string*> edits_;
  const std::atomic<bool>& stop_;
  const folder_find_limits& limits_;
  memory_gate gate_;
  std::size_t threads_ = 1;
  std::size_t window_ = 16;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable ready_;  // a result came
  std::condition_variable ahead_;  // the window moved, or the search ends
  std::vector<std::optional<outcome>> results_;
  std::size_t next_ = 0;              // the next document a worker takes
  std::size_t sent_ = 0;              // documents the sender has taken
  std::size_t waiting_ = 0;           // workers waiting for the window to move
  std::atomic<std::size_t> kept_{0};  // lines held in results not yet taken
  bool done_ = false;
};

// Gathers documents into batches and sends them: the first at once, the
// others no closer together than `batch_every`, none over `batch_lines`.
class batcher {
 public:
  batcher(std::uint64_t search, const folder_find_limits& limits,
          const std::function<void(std::string)>& send)
      : search_(search), limits_(limits), send_(send) {}

  void add_doc(std::string json, std::size_t lines) {
    if (!docs_.empty()) docs_.push_back(',');
    docs_ += json;
    lines_ += lines;
    pending_ = true;
  }
  void counted() { pending_ = true; }
  std::size_t sent() const { return sent_; }
  // Lines the batch has room for before it is due.
  std::size_t room() const { return limits_.batch_lines - std::min(lines_, limits_.batch_lines); }

  // Sends what is gathered when it is due (or `now`).
  void maybe_send(const totals& t, bool now = false) {
    if (!pending_) return;
    auto at = clock_type::now();
    bool due = sent_ == 0 || lines_ >= limits_.batch_lines || at - last_ >= limits_.batch_every;
    if (!due && !now) return;
    std::string out = "{\"search\":" + std::to_string(search_) + ",\"docs\":[" + docs_ + "],";
    append_totals(out, t);
    out.push_back('}');
    send_(std::move(out));
    docs_.clear();
    lines_ = 0;
    pending_ = false;
    ++sent_;
    last_ = at;
  }

 private:
  std::uint64_t search_;
  const folder_find_limits& limits_;
  const std::function<void(std::string)>& send_;
  std::string docs_;
  std::size_t lines_ = 0;
  bool pending_ = false;
  std::size_t sent_ = 0;
  clock_type::time_point last_{};
};

void append_cuts(std::string& out, const scan_cuts& cuts) {
  if (!cuts.any()) return;
  out += ",\"cut\":[";
  bool first = true;
  auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!first) out.push_back(',');
    out += std::string("\"") + name + "\"";
    first = false;
  };
  add(cuts.entries, "entries");
  add(cuts.depth, "depth");
  add(cuts.size, "size");
  add(cuts.time, "time");
  out.push_back(']');
}

}  // namespace

result<std::string> find_in_folder(const std::string& folder, const find_query& query,
                                   const std::vector<doc_edit>& edits, std::uint64_t search,
                                   const std::atomic<bool>& stop,
                                   const std::function<void(std::string batch)>& send,
                                   const folder_find_limits& limits) {
  auto pattern = find_pattern::compile(query);
  if (!pattern) return fail(pattern.message());

  scan_cuts cuts;
  scan_limits scan = limits.scan;
  scan.stop = &stop;
  std::vector<doc_entry> docs;
  flatten(build_tree(folder, cuts, scan), join_path(to_text(folder), ""), docs);

  search_run run(std::move(docs), pattern.value(), edits, stop, limits);
  batcher batches(search, limits, send);
  totals t;
  std::optional<find_matcher> own;  // for the documents searched again here
  run.start();
  const auto& all = run.docs();
  for (std::size_t i = 0; i < all.size() && !stop.load(std::memory_order_relaxed);) {
    auto got = run.take(i, limits.batch_every);
    for (auto& result : got) {
      run.taken(result);
      const doc_entry& d = all[i++];
      std::size_t need = std::min(result.found.lines, limits.shown_lines - t.shown);
      if (result.found.shown.size() < need && !result.failure && !result.found.error) {
        if (!own) own.emplace(pattern.value());
        result = run.search(*own, d, need);
      }
      ++t.files;
      const auto& found = result.found;
      std::optional<std::string> error = result.failure ? result.failure : found.error;
      if (error) ++t.failed;
      if (found.lines > 0) {
        ++t.matched;
        t.lines += found.lines;
      }
      std::size_t take = std::min(found.shown.size(), limits.shown_lines - t.shown);
      if (take > 0 || (error && t.failed <= limits.listed_failures)) {
        // A document's lines go in as many batches as their bound asks.
        std::size_t from = 0;
        do {
          std::size_t to = from + std::min(take - from, std::max<std::size_t>(1, batches.room()));
          std::string json;
          append_doc(json, d, found, from, to, error);
          batches.add_doc(std::move(json), to - from);
          if (to < take) batches.maybe_send(t, true);
          from = to;
        } while (from < take);
      } else if (found.lines > 0) {
        batches.counted();
      }
      t.shown += take;
      run.shown.store(t.shown);
      if (found.lines > take) {
        t.more += found.lines - take;
        ++t.more_docs;
      }
      batches.maybe_send(t);
    }
    batches.maybe_send(t);
  }
  run.join();
  bool stopped = stop.load();
  if (!stopped) batches.maybe_send(t, true);

  std::string out = "{\"search\":" + std::to_string(search) + ",";
  append_totals(out, t);
  append_cuts(out, cuts);
  out += ",\"batches\":" + std::to_string(batches.sent());
  out += stopped ? ",\"stopped\":true}" : ",\"stopped\":false}";
  return out;
}

folder_searches::flag folder_searches::begin(std::uint64_t id) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [other, f] : running_) f->store(true);
  running_.emplace_back(id, stop);
  return stop;
}

void folder_searches::end(const flag& stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(running_, [&](const auto& r) { return r.second == stop; });
}

void folder_searches::stop(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [other, f] : running_)
    if (other == id) f->store(true);
}

}  // namespace ivrel
