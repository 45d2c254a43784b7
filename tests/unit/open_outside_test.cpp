// Which local files a link may hand to the desktop's default application.
#include "commands/open_outside.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "command_fixture.h"

namespace ivrel {
namespace {

using test::scratch;

TEST(outside_uri, answers_the_uri_of_folders_and_plain_files) {
  scratch dir;
  struct row {
    std::string path;
    std::string uri;
  };
  const row rows[] = {
      {dir.dir("docs"), "file://" + dir.at("docs")},
      {dir.file("manual.pdf", "%PDF-1.4\n"), "file://" + dir.at("manual.pdf")},
      {dir.file("shot.png", "\x89PNG\r\n\x1a\n"), "file://" + dir.at("shot.png")},
      {dir.file("diagram.svg", "<svg/>"), "file://" + dir.at("diagram.svg")},
      {dir.file("my notes.odt", "PK"), "file://" + dir.at("my%20notes.odt")},
      {dir.link(dir.at("manual.pdf"), "latest.pdf"), "file://" + dir.at("latest.pdf")},
  };
  for (const auto& r : rows) {
    auto got = outside_uri(r.path);
    ASSERT_TRUE(got) << r.path << ": " << got.message();
    EXPECT_EQ(got.value(), r.uri);
  }
}

TEST(outside_uri, refuses_whatever_could_run_and_what_is_missing) {
  scratch dir;
  auto executable = [&](const std::string& rel, const std::string& content) {
    auto path = dir.file(rel, content);
    chmod(path.c_str(), 0755);
    return path;
  };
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
      {dir.fifo("pipe"), "it is not a regular file or folder"},
      {dir.at("missing.pdf"), "No such file or directory (os error 2)"},
  };
  for (const auto& r : rows) {
    auto got = outside_uri(r.path);
    ASSERT_FALSE(got) << r.path;
    EXPECT_EQ(got.message(), r.message) << r.path;
  }
}

}  // namespace
}  // namespace ivrel
