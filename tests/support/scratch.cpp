// Scratch folders and file helpers for tests.
#include "scratch.h"

#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ivrel::test {
namespace fs = std::filesystem;

// Gives a test a uniquely named folder of its own and fills it with files, links, pipes and
// sockets. The constructor creates the folder and the destructor removes it with its contents, so
// returned paths are good only while the object lives. The creating helpers take a path relative
// to that folder, make missing parent folders and return the full path. Free functions at the end
// read back content, mode and link status.
scratch::scratch(const std::string& parent) {
  std::string tmpl =
      ((parent.empty() ? fs::temp_directory_path() : fs::path(parent)) / "ivrel-test-XXXXXX")
          .string();
  // Replaces the XXXXXX in tmpl in place, so tmpl then holds the real path.
  if (!g_mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  // mkdtemp creates the folder with mode 0700; this lets other users read and enter it.
  chmod(path_.c_str(), 0755);
}

scratch::~scratch() {
  std::error_code ec;
  // A test may have taken permissions away from a folder; each gets them back before the iterator
  // descends, so that removal can succeed. Links are skipped because chmod would follow them to
  // their target.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (!it->is_symlink() && it->is_directory()) chmod(it->path().c_str(), 0755);
  fs::remove_all(path_, ec);
}

std::string scratch::file(const std::string& rel, const std::string& content) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

std::string scratch::dir(const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p);
  return p.string();
}

std::string scratch::link(const std::string& target, const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  if (symlink(target.c_str(), p.c_str()) != 0) throw std::runtime_error("symlink failed");
  return p.string();
}

std::string scratch::fifo(const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  if (mkfifo(p.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
  return p.string();
}

std::string scratch::socket(const std::string& rel) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // An equal length is refused too, which leaves a zero byte after the copied path.
  if (p.string().size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
  std::copy_n(p.c_str(), p.string().size(), addr.sun_path);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  // Closing the descriptor leaves the socket's entry in the folder.
  if (fd >= 0) close(fd);
  if (!bound) throw std::runtime_error("bind failed");
  return p.string();
}

std::string scratch::sparse(const std::string& rel, off_t size) const {
  auto p = file(rel, "");
  if (truncate(p.c_str(), size) != 0) throw std::runtime_error("truncate failed");
  return p;
}

std::string scratch::read(const std::string& rel) const { return slurp(at(rel)); }

std::vector<std::string> scratch::names(const std::string& rel) const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(rel.empty() ? fs::path(path_) : fs::path(at(rel))))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> scratch::temp_files() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().string().rfind(".ivrel-tmp-", 0) == 0)
      out.push_back(it->path().string());
  return out;
}

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  // Mode 0100644 gives 0644; 0 also stands for a failed stat.
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace ivrel::test
