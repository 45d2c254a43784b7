// The page's tooltips in the real window, under a real pointer: a tip near
// the window's right edge shows beside its control, and a tip goes when its
// control leaves the page under the pointer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "page.h"

namespace ivrel::testing {
namespace {

using nlohmann::json;

window_app& app() { return window_app::get(); }

// Puts the pointer on the middle of the element `selector` finds.
bool point_at(const std::string& selector) {
  auto r = app().js(R"(
    const e = document.querySelector(args.selector);
    if (!e) return null;
    const b = e.getBoundingClientRect();
    return [b.left + b.width / 2, b.top + b.height / 2];)",
                    {{"selector", selector}});
  return r.is_array() && app().move_pointer(r[0].get<double>(), r[1].get<double>());
}

bool tip_shows(const std::string& text) {
  return app().wait_for("document.querySelector('.tooltip')?.textContent === " + json(text).dump() +
                        " && document.querySelector('.tooltip').style.visibility === ''");
}

// The boxes of the tip and of the element `selector` finds, and the window's width.
json boxes(const std::string& selector) {
  return app().js(R"(
    const box = (e) => { const b = e.getBoundingClientRect();
                         return { left: b.left, right: b.right, top: b.top, bottom: b.bottom }; };
    return { tip: box(document.querySelector(".tooltip")),
             control: box(document.querySelector(args.selector)), width: innerWidth };)",
                  {{"selector", selector}});
}

TEST(tooltips, a_tip_near_the_right_edge_shows_beside_its_control) {
  reset_window();
  // The toolbar's last control with a tip: the one nearest the right edge.
  auto control = app().js(R"(
    const tipped = [...document.querySelectorAll(".toolbar [data-tip]")]
        .filter((e) => e.getClientRects().length > 0);
    tipped.sort((a, b) => a.getBoundingClientRect().right - b.getBoundingClientRect().right);
    const last = tipped[tipped.length - 1];
    last.setAttribute("data-tip-probe", "");
    return last.dataset.tip;)");
  ASSERT_TRUE(control.is_string());
  const std::string selector = "[data-tip-probe]";
  ASSERT_TRUE(point_at(selector));
  ASSERT_TRUE(tip_shows(control.get<std::string>()));
  auto b = boxes(selector);
  const double width = b["width"].get<double>();
  EXPECT_GT(b["control"]["right"].get<double>(), width - 240) << "not near the edge: " << b;
  // Within the window, across from its control (no gap between them), just below it.
  EXPECT_LE(b["tip"]["right"].get<double>(), width);
  EXPECT_GE(b["tip"]["left"].get<double>(), 0);
  EXPECT_LT(b["tip"]["left"].get<double>(), b["control"]["right"].get<double>()) << b;
  EXPECT_GT(b["tip"]["right"].get<double>(), b["control"]["left"].get<double>()) << b;
  EXPECT_NEAR(b["tip"]["top"].get<double>(), b["control"]["bottom"].get<double>() + 6, 1) << b;
  app().screenshot("tooltip-right-edge-dark");
  app().js("document.documentElement.setAttribute('data-theme', 'light');");
  ASSERT_TRUE(tip_shows(control.get<std::string>()));
  app().screenshot("tooltip-right-edge-light");
  app().js("document.documentElement.setAttribute('data-theme', 'dark');");
  app().js("document.querySelector('[data-tip-probe]').removeAttribute('data-tip-probe');");
  ASSERT_TRUE(app().move_pointer(5, 300));
  EXPECT_TRUE(app().wait_for("document.querySelector('.tooltip') === null"));
}

TEST(tooltips, a_tip_goes_when_its_control_leaves_the_page_under_the_pointer) {
  reset_window();
  scratch dir;
  const std::string root = dir.path() + "/shelf";
  dir.file("shelf/keep.md", "# Keep\n");
  const std::string gone = dir.file("shelf/gone.md", "# Gone\n");
  app().dialogs().answer(root);
  click("Open folder…");
  ASSERT_TRUE(app().wait_for("document.querySelectorAll('.tree-row.file').length === 2"));
  ASSERT_TRUE(app().pump_until([&] { return app().shell().follows_folder(root); }, 10));
  const std::string row = ".tree-row.file[data-tip$='/gone.md']";
  ASSERT_TRUE(point_at(row));
  ASSERT_TRUE(tip_shows(gone));

  // Another program removes the document: its row goes, and its tip with it.
  ASSERT_EQ(std::remove(gone.c_str()), 0);
  ASSERT_TRUE(app().wait_for("document.querySelectorAll('.tree-row.file').length === 1", 20));
  EXPECT_TRUE(app().wait_for("document.querySelector('.tooltip') === null"))
      << app().js("return document.querySelector('.tooltip')?.textContent;").dump();
  ASSERT_TRUE(app().move_pointer(5, 300));
  reset_window();
}

}  // namespace
}  // namespace ivrel::testing
