// A dialog service that answers from a script instead of showing anything:
// for ivrel-bridge and tests.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/dialog_service.h"

namespace ivrel {

// One line of compact JSON describing a request:
// {"kind":…,"filters":[{"label":…,"extensions":[…]}],"suggestedName":…,"startDir":…}
std::string describe_dialog(const dialog_request& request);

// Answers each dialog with the next queued answer (a path, or nullopt for a
// cancel); with none left the dialog counts as cancelled. Thread-safe.
class scripted_dialogs final : public dialog_service {
 public:
  void answer(std::string path);
  void cancel();

  // Called with every request, before it is answered.
  void on_request(std::function<void(const dialog_request&)> observer);

  std::optional<std::string> show(const dialog_request& request) override;

  std::vector<dialog_request> requests() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<dialog_request> seen_;
  std::function<void(const dialog_request&)> observer_;
};

}  // namespace ivrel
