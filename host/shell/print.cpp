// Printing. The page prints with window.print(); the view then hands over a
// WebKit print operation, which shows GTK's print dialog over the window (its
// "Print to File" printer writes PDF). The settings chosen last are offered
// again, and a PDF is named after the open document.
#include <string>

#include "shell_private.h"

namespace ivrel::shell {
namespace {

constexpr const char* k_file_printer = "Print to File";

// The document's name without its extension, or "document".
std::string output_basename(const std::string& name) {
  std::string base = name.substr(0, name.rfind('.'));
  return base.empty() ? "document" : base;
}

void keep_settings(shell_state& s, WebKitPrintOperation* op) {
  GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(op);
  if (!chosen) return;
  if (s.print_settings) g_object_unref(s.print_settings);
  s.print_settings = gtk_print_settings_copy(chosen);
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* op, gpointer data) {
  auto& s = *static_cast<shell_state*>(data);
  GtkPrintSettings* settings =
      s.print_settings ? gtk_print_settings_copy(s.print_settings) : gtk_print_settings_new();
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME,
                         output_basename(s.document_name).c_str());
  if (!s.print_to.empty()) {
    // Printed without asking, as a person choosing "Print to File" would.
    gtk_print_settings_set_printer(settings, k_file_printer);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(s.print_to.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
    webkit_print_operation_set_print_settings(op, settings);
    g_object_unref(settings);
    webkit_print_operation_print(op);
    return TRUE;
  }
  webkit_print_operation_set_print_settings(op, settings);
  g_object_unref(settings);
  if (webkit_print_operation_run_dialog(op, s.window) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
    keep_settings(s, op);
  return TRUE;
}

}  // namespace

void install_printing(shell_state& s) {
  g_signal_connect(s.view, "print", G_CALLBACK(on_print), &s);
}

}  // namespace ivrel::shell
