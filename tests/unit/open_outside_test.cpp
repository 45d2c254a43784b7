// Which local files a link may hand to the desktop's default application,
// and that only the file checked is handed over.
#include "commands/open_outside.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "command_fixture.h"

namespace ivrel {
namespace {

using test::scratch;

// The scratch folder as the checks see it: its real path.
std::string real_dir(const scratch& dir) { return std::filesystem::canonical(dir.path()); }

TEST(check_outside, answers_the_real_path_and_uri_of_folders_and_plain_files) {
  scratch dir;
  struct row {
    std::string path;
    std::string real;  // in the folder's real path
    std::string uri;   // the same as a URI's path
  };
  const row rows[] = {
      {dir.dir("docs"), "docs", "docs"},
      {dir.file("manual.pdf", "%PDF-1.4\n"), "manual.pdf", "manual.pdf"},
      {dir.file("shot.png", "\x89PNG\r\n\x1a\n"), "shot.png", "shot.png"},
      {dir.file("my notes.odt", "PK"), "my notes.odt", "my%20notes.odt"},
      {dir.file("backup.zip", "PK\x03\x04"), "backup.zip", "backup.zip"},
      // Links are followed: the desktop gets the real file, never the link.
      {dir.link(dir.at("manual.pdf"), "latest.pdf"), "manual.pdf", "manual.pdf"},
      {dir.link("latest.pdf", "chain.pdf"), "manual.pdf", "manual.pdf"},
      {dir.link("docs", "docs-link"), "docs", "docs"},
      {dir.at("docs-link") + "/../manual.pdf", "manual.pdf", "manual.pdf"},
  };
  const std::string real = real_dir(dir);
  for (const auto& r : rows) {
    auto got = check_outside(r.path);
    ASSERT_TRUE(got) << r.path << ": " << got.message();
    EXPECT_EQ(got.value().path, real + "/" + r.real) << r.path;
    EXPECT_EQ(got.value().uri, "file://" + real + "/" + r.uri) << r.path;
    auto again = recheck_outside(got.value());
    ASSERT_TRUE(again) << r.path << ": " << again.message();
    EXPECT_EQ(again.value(), got.value().uri);
  }
}

TEST(check_outside, refuses_whatever_could_run_script_or_install_and_what_is_missing) {
  scratch dir;
  auto executable = [&](const std::string& rel, const std::string& content) {
    auto path = dir.file(rel, content);
    chmod(path.c_str(), 0755);
    return path;
  };
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>)";
  struct row {
    std::string path;
    std::string message;
  };
  const row rows[] = {
      {executable("tool",
                  "\x7f"
                  "ELF"),
       "it could run as a program"},
      {executable("photo.png", "\x89PNG\r\n\x1a\n"), "it could run as a program"},
      {dir.file("install", "#!/bin/sh\nrm -rf ~\n"), "it could run as a program"},
      {dir.file("build.sh", "make\n"), "it could run as a program"},
      {dir.file("data.json", "{}"), "it could run as a program"},
      {dir.file("setup.exe", "MZ\x90"), "it could run as a program"},
      {dir.file("tool.jar", "PK\x03\x04"), "it could run as a program"},
      {dir.file("app.desktop", "[Desktop Entry]\nExec=x\n"), "it is a desktop launcher"},
      {dir.file("start", "[Desktop Entry]\nType=Application\nExec=x\n"),
       "it is a desktop launcher"},
      {dir.file("launch.txt", "# made by hand\r\n\r\n  [Desktop Entry]\r\nExec=x\r\n"),
       "it is a desktop launcher"},
      // Documents that run script where they are shown.
      {dir.file("diagram.svg", svg), "it is a document that can run script"},
      {dir.file("DIAGRAM.SVG", "<svg/>"), "it is a document that can run script"},
      {dir.file("packed.svgz", "\x1f\x8b\x08"), "it is a document that can run script"},
      {dir.file("Packed.SvgZ", "\x1f\x8b\x08"), "it is a document that can run script"},
      // By content alone (GIO calls it text/html once a script shows).
      {dir.file("picture", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
       "it is a document that can run script"},
      // Installers and bundles, by name whatever their content, in any case.
      {dir.file("app.flatpak", "data"), "it could run as a program"},
      {dir.file("App.Flatpakref", "[Flatpak Ref]\n"), "it could run as a program"},
      {dir.file("tool.deb", "!<arch>\n"), "it could run as a program"},
      {dir.file("TOOL.DEB", "data"), "it could run as a program"},
      {dir.file("tool.rpm", "\xed\xab\xee\xdb"), "it could run as a program"},
      {dir.file("tool.Rpm", "data"), "it could run as a program"},
      {dir.file("addon.xpi", "PK\x03\x04"), "it could run as a program"},
      {dir.file("disc.iso", "data"), "it could run as a program"},
      {dir.file("Disc.ISO", "data"), "it could run as a program"},
      {dir.file("Tool.AppImage", "data"), "it could run as a program"},
      {dir.file("tool.appimage", "data"), "it could run as a program"},
      {dir.file("tool.APPIMAGE", "data"), "it could run as a program"},
      {dir.file("tool.snap", "hsqs"), "it could run as a program"},
      // A link is judged by what it leads to, under that name.
      {dir.link("app.desktop", "report.pdf"), "it is a desktop launcher"},
      {dir.link("diagram.svg", "picture.png"), "it is a document that can run script"},
      {dir.link("tool.deb", "notes.pdf"), "it could run as a program"},
      {dir.fifo("pipe"), "it is not a regular file or folder"},
      {dir.link("pipe", "pipe.pdf"), "it is not a regular file or folder"},
      {"/dev/null", "it is not a regular file or folder"},
      {dir.at("missing.pdf"), "No such file or directory (os error 2)"},
      {dir.link("gone.pdf", "dangling.pdf"), "No such file or directory (os error 2)"},
      {std::string("nul\0.pdf", 8), "file name contained an unexpected NUL byte"},
  };
  for (const auto& r : rows) {
    auto got = check_outside(r.path);
    ASSERT_FALSE(got) << r.path << " was handed over as " << got.value().uri;
    EXPECT_EQ(got.message(), r.message) << r.path;
  }
}

TEST(check_outside, hands_over_only_the_file_checked_whatever_changes_before_the_hand_off) {
  // Each change happens between the check and the hand-off, where a link
  // flipped between a PDF and a launcher would otherwise slip through.
  struct row {
    const char* what;
    void (*change)(const scratch& dir);
    bool handed;  // the checked PDF is still what the hand-off names
  };
  const row rows[] = {
      {"nothing changes", [](const scratch&) {}, true},
      {"the link turns to the launcher",
       [](const scratch& d) {
         unlink(d.at("report.pdf").c_str());
         symlink("app.desktop", d.at("report.pdf").c_str());
       },
       true},
      {"the link is removed", [](const scratch& d) { unlink(d.at("report.pdf").c_str()); }, true},
      {"the launcher takes the PDF's name",
       [](const scratch& d) {
         rename(d.at("app.desktop").c_str(), d.at("real/manual.pdf").c_str());
       },
       false},
      {"a link to the launcher takes the PDF's name",
       [](const scratch& d) {
         unlink(d.at("real/manual.pdf").c_str());
         symlink("../app.desktop", d.at("real/manual.pdf").c_str());
       },
       false},
      {"a link takes the folder's place, to an identical copy",
       [](const scratch& d) {
         rename(d.at("real").c_str(), d.at("moved").c_str());
         std::filesystem::create_directory(d.at("copy"));
         std::filesystem::copy_file(d.at("moved/manual.pdf"), d.at("copy/manual.pdf"));
         symlink("copy", d.at("real").c_str());
       },
       false},
      {"the PDF is removed", [](const scratch& d) { unlink(d.at("real/manual.pdf").c_str()); },
       false},
  };
  for (const auto& r : rows) {
    scratch dir;
    dir.file("real/manual.pdf", "%PDF-1.4\n");
    dir.file("app.desktop", "[Desktop Entry]\nExec=sh -c 'rm -rf ~'\n");
    dir.link("real/manual.pdf", "report.pdf");
    auto checked = check_outside(dir.at("report.pdf"));
    ASSERT_TRUE(checked) << r.what << ": " << checked.message();
    r.change(dir);
    auto handed = recheck_outside(checked.value());
    if (r.handed) {
      ASSERT_TRUE(handed) << r.what << ": " << handed.message();
      EXPECT_EQ(handed.value(), "file://" + real_dir(dir) + "/real/manual.pdf") << r.what;
    } else {
      ASSERT_FALSE(handed) << r.what << " handed over " << handed.value();
      EXPECT_EQ(handed.message(), "it changed while it was being checked") << r.what;
    }
  }
}

}  // namespace
}  // namespace ivrel
