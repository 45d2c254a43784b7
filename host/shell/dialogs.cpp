// GtkFileChooserNative behind the dialog service: the worker posts the
// request to the main context and waits until the panel closes.
#include "dialogs.h"

#include <algorithm>
#include <cassert>

namespace ivrel::shell {

struct gtk_dialogs::pending {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::optional<std::string> path;
  GtkFileChooserNative* dialog = nullptr;  // main thread only
};

struct gtk_dialogs::open_call {
  gtk_dialogs* owner;
  dialog_request request;
  std::shared_ptr<pending> wait;
};

namespace {

void finish(const std::shared_ptr<gtk_dialogs::pending>& p, std::optional<std::string> path) {
  std::lock_guard lock(p->mutex);
  if (p->done) return;
  p->done = true;
  p->path = std::move(path);
  p->cv.notify_all();
}

GtkFileChooserAction action_for(dialog_kind kind) {
  switch (kind) {
    case dialog_kind::choose_folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case dialog_kind::save_file:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    default:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
}

struct response_data {
  gtk_dialogs* owner;
  std::shared_ptr<gtk_dialogs::pending> wait;
};

void free_response_data(gpointer data, GClosure* /*closure*/) {
  delete static_cast<response_data*>(data);
}

}  // namespace

void gtk_dialogs::forget(const std::shared_ptr<pending>& p) {
  std::lock_guard lock(mutex_);
  open_.erase(std::remove(open_.begin(), open_.end(), p), open_.end());
}

void gtk_dialogs::on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* rd = static_cast<response_data*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      if (char* p = g_file_get_path(file)) {
        path = p;
        g_free(p);
      }
      g_object_unref(file);
    }
  }
  rd->owner->forget(rd->wait);
  bool owned = rd->wait->dialog != nullptr;
  rd->wait->dialog = nullptr;
  finish(rd->wait, std::move(path));
  if (owned) g_object_unref(dialog);
}

// Main thread: builds and shows the dialog.
gboolean gtk_dialogs::open_on_main(gpointer data) {
  std::unique_ptr<open_call> call(static_cast<open_call*>(data));
  gtk_dialogs* owner = call->owner;
  {
    std::lock_guard lock(owner->mutex_);
    if (owner->closing_) {
      finish(call->wait, std::nullopt);
      return G_SOURCE_REMOVE;
    }
  }
  const auto& r = call->request;
  GtkWindow* parent = owner->parent_ ? *owner->parent_ : nullptr;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, action_for(r.kind), nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  for (const auto& f : r.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.label.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_suffix(filter, ext.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    g_object_unref(filter);
  }
  if (r.start_dir && !r.start_dir->empty()) {
    GFile* dir = g_file_new_for_path(r.start_dir->c_str());
    gtk_file_chooser_set_current_folder(chooser, dir, nullptr);
    g_object_unref(dir);
  }
  if (r.suggested_name) gtk_file_chooser_set_current_name(chooser, r.suggested_name->c_str());

  call->wait->dialog = dialog;
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new response_data{owner, call->wait}, free_response_data,
                        G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

gtk_dialogs::~gtk_dialogs() { cancel_all(true); }

std::optional<std::string> gtk_dialogs::show(const dialog_request& request) {
  // Called on the main thread this would wait for itself.
  assert(!g_main_context_is_owner(g_main_context_default()));
  auto wait = std::make_shared<pending>();
  {
    std::lock_guard lock(mutex_);
    if (closing_) return std::nullopt;
    open_.push_back(wait);
  }
  g_main_context_invoke(nullptr, open_on_main, new open_call{this, request, wait});
  std::unique_lock lock(wait->mutex);
  wait->cv.wait(lock, [&] { return wait->done; });
  return wait->path;
}

void gtk_dialogs::cancel_all(bool for_good) {
  std::vector<std::shared_ptr<pending>> open;
  {
    std::lock_guard lock(mutex_);
    closing_ = closing_ || for_good;
    open.swap(open_);
  }
  for (auto& p : open) {
    if (GtkFileChooserNative* d = p->dialog) {
      p->dialog = nullptr;
      gtk_native_dialog_hide(GTK_NATIVE_DIALOG(d));
      g_object_unref(d);  // a hidden dialog sends no response
    }
    finish(p, std::nullopt);
  }
}

}  // namespace ivrel::shell
