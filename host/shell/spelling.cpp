// The web engine's spell checker, on while View ▸ Check Spelling is: in the
// user's languages, for the editable fields that ask for it (the editor).
#include <glib.h>

#include "shell_private.h"
#include "spelling_languages.h"

namespace ivrel::shell {

void set_spelling(shell_state& s, bool on) {
  if (!s.view) return;
  WebKitWebContext* context = webkit_web_view_get_context(s.view);
  if (on) {
    std::vector<std::string> names;
    for (const char* const* n = g_get_language_names(); *n; ++n) names.emplace_back(*n);
    std::vector<std::string> languages = spelling_languages(names);
    std::vector<const char*> list;
    for (const auto& l : languages) list.push_back(l.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
  }
  webkit_web_context_set_spell_checking_enabled(context, on ? TRUE : FALSE);
}

}  // namespace ivrel::shell
