// Scripted answers to native dialogs.
#include "scripted_dialogs.h"

#include <nlohmann/json.hpp>

namespace ivrel {

std::string describe_dialog(const dialog_request& request) {
  using nlohmann::ordered_json;
  static constexpr const char* k_kinds[] = {"open-file", "choose-folder", "save-file"};
  ordered_json d;
  d["kind"] = k_kinds[static_cast<int>(request.kind)];
  d["filters"] = ordered_json::array();
  for (const auto& f : request.filters)
    d["filters"].push_back(ordered_json{{"label", f.label}, {"extensions", f.extensions}});
  d["suggestedName"] =
      request.suggested_name ? ordered_json(*request.suggested_name) : ordered_json(nullptr);
  d["startDir"] = request.start_dir ? ordered_json(*request.start_dir) : ordered_json(nullptr);
  return d.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void scripted_dialogs::answer(std::string path) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::move(path));
}

void scripted_dialogs::cancel() {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::nullopt);
}

void scripted_dialogs::on_request(std::function<void(const dialog_request&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::optional<std::string> scripted_dialogs::show(const dialog_request& request) {
  std::lock_guard lock(mutex_);
  seen_.push_back(request);
  if (observer_) observer_(request);
  if (answers_.empty()) return std::nullopt;
  auto a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

std::vector<dialog_request> scripted_dialogs::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

}  // namespace ivrel
