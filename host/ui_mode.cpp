// The stored mode: one word in a small file under the user's state folder.
#include "ui_mode.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace ivrel {

// The mode travels as one word: write_ui_mode() stores what name_of() gives plus a newline, and
// read_ui_mode() strips that newline before ui_mode_named() compares. The match is exact, so
// "Light" reads as dark.
ui_mode ui_mode_named(std::string_view name) {
  return name == "light" ? ui_mode::light : ui_mode::dark;
}

std::string_view name_of(ui_mode mode) { return mode == ui_mode::light ? "light" : "dark"; }

std::string ui_mode_file(const std::string& state_dir) { return state_dir + "/ivrel/ui-mode"; }

ui_mode read_ui_mode(const std::string& file) {
  gchar* text = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(file.c_str(), &text, &size, nullptr)) return ui_mode::dark;
  std::string_view word(text, size);
  while (!word.empty() && (word.back() == '\n' || word.back() == ' ')) word.remove_suffix(1);
  // The word points into `text`, so it must be compared before the buffer is freed.
  ui_mode mode = ui_mode_named(word);
  g_free(text);
  return mode;
}

bool write_ui_mode(const std::string& file, ui_mode mode) {
  gchar* dir = g_path_get_dirname(file.c_str());
  // Also succeeds when the folder exists already; 0700 keeps newly made ones to the user.
  const bool made = g_mkdir_with_parents(dir, 0700) == 0;
  g_free(dir);
  if (!made) return false;
  std::string text(name_of(mode));
  text.push_back('\n');
  return g_file_set_contents(file.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                             nullptr) != FALSE;
}

}  // namespace ivrel
