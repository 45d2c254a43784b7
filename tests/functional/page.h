// Page helpers shared by the functional tests: the reader window's buttons,
// its status line, dialog-driven opening and a reset between tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness.h"

namespace ivrel::testing {

// Clicks the button whose text is exactly `label` (fails the test when there is none).
void click(const std::string& label);

// Clicks the button whose text is exactly `label` inside the elements that
// the CSS selector `scope` finds.
void click_in(const std::string& scope, const std::string& label);

// Clicks the button whose tooltip is exactly `title`.
void click_titled(const std::string& title);

// Clicks mouse `button` (1 left, 3 right) on the middle of the first element
// the CSS selector finds, as a real pointer event through the X server.
// False when there is no such element or the click could not be made.
bool real_click(const std::string& selector, int button = 1);

// The status line as [text, tone].
nlohmann::json status();
nlohmann::json status_is(const std::string& text, const std::string& tone);

// Waits until the status line reads `text`.
bool wait_status(const std::string& text, double timeout_s = 10);

// Opens `path` through "Open file…", answered by the scripted dialog service.
void open_through_dialog(const std::string& path);

// The in-app question on show as [title, text], or null.
nlohmann::json question();

// Waits for the in-app question and answers it with the button `label`;
// answers the question as [title, text].
nlohmann::json answer_question(const std::string& label);

// The editor, driven through its view (the `editorView` of its element) as a
// user's typing would drive it. In page scripts, `editorView()` answers the view.
extern const char* const k_editor_view;

// Waits until the editor shows, its chunk loaded.
bool wait_editor(double timeout_s = 10);

// The editor's whole text (line feeds only), or null while no editor shows.
nlohmann::json editor_text();

// Replaces the editor's whole text, as typing over a selection of all of it would.
void set_editor_text(const std::string& text);

// Waits until the editor holds `text`; answers what it holds otherwise.
::testing::AssertionResult editor_becomes(const std::string& text, double timeout_s = 5);

// The items of the context menus the view would show while it lives, in
// order, by their stock actions; none when it shows none. The menus never
// reach the screen, where they would hold the pointer.
struct context_menu_spy {
  std::vector<std::vector<WebKitContextMenuAction>> shown;

  context_menu_spy();
  ~context_menu_spy();
  context_menu_spy(const context_menu_spy&) = delete;
  context_menu_spy& operator=(const context_menu_spy&) = delete;

 private:
  unsigned long id_;
};

// Leaves the window as it starts: edits cancelled, document and folder closed.
void reset_window();

// Waits until the page has drawn two more frames: what a new size or scroll
// place sets off in it (its resize observers and the renders they cause,
// its scroll handlers) has been done and drawn.
void wait_drawn();

// Selects everything the pane shows and copies it, as a person does with
// Ctrl+A and Ctrl+C in the real window, the pointer first putting the focus
// on the middle of the first element `selector` finds; answers the text the
// copy put on the clipboard once it is there (nullopt when there was none).
std::optional<std::string> copy_all(const std::string& selector = "main.pane");

// Starts a 20 ms timer in the page that keeps the longest gap between its
// ticks in window.__gaps.max (how long the page's thread was held meanwhile,
// for the log: no test bounds it, which would fail on a slow machine) and in
// window.__gaps.busyBeats how many ticks ran while some content was still
// going in (aria-busy): more than none shows that the page answered between
// the slices of the work. window.__ticker is the timer, for clearInterval.
void start_gap_ticker();

}  // namespace ivrel::testing
