// The GTK native file dialogs, shown on the main thread for a waiting worker.
#pragma once

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/dialog_service.h"

namespace ivrel::shell {

class gtk_dialogs final : public dialog_service {
 public:
  // `parent` is read on the main thread when a dialog opens; it may be null.
  explicit gtk_dialogs(GtkWindow** parent) : parent_(parent) {}
  ~gtk_dialogs() override;

  // Worker threads only: posts the dialog to the main context and waits.
  std::optional<std::string> show(const dialog_request& request) override;

  // Main thread: closes every open dialog as cancelled. With `for_good` (the
  // application is ending) dialogs asked for later are refused too.
  void cancel_all(bool for_good = false);

  struct pending;
  struct open_call;

 private:
  static gboolean open_on_main(gpointer data);
  static void on_response(GtkNativeDialog* dialog, int response, gpointer data);
  void forget(const std::shared_ptr<pending>& p);

  GtkWindow** parent_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<pending>> open_;
  bool closing_ = false;
};

}  // namespace ivrel::shell
