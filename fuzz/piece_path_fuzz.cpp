// Report pieces written into a scratch staging folder while links and folders appear in it,
// as another program on the machine could make them. Whatever happens, nothing outside the
// staging folder changes, and a piece that succeeds is in its file below the staging folder.
//
// The input is lines of tab-separated fields:
//   W <file> <bytes>   a first piece (creates the file)
//   A <file> <bytes>   a later piece (appends)
//   L <path> <n>       a link at <path> to target n of kTargets
//   D <path>           a folder at <path>
// The scratch folder lies under $TMPDIR (default /dev/shm) and is removed at exit.

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "export/piece_path.hpp"
#include "export/write_piece.hpp"

namespace fs = std::filesystem;

namespace {

struct Scratch {
  std::string root;     // holds "outside", a file beside it and "staging"
  std::string staging;  // the folder the pieces go to

  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/dev/shm") + "/qlm-piece-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    staging = root + "/staging";
    fs::create_directories(root + "/outside/folder");
    write(root + "/outside/secret.txt", "outside");
    write(root + "/beside.txt", "beside");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static void write(const std::string& path, const std::string& content) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != ssize_t(content.size()))
      std::abort();
    close(fd);
  }
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

// Every entry below `folder` but the staging folder: its kind, and a file's content or a
// link's target.
void snapshot(const std::string& folder, const std::string& name,
              std::map<std::string, std::string>& out) {
  struct stat st;
  const std::string path = folder + name;
  if (lstat(path.c_str(), &st) != 0) std::abort();
  std::string& entry = out[name];
  if (S_ISLNK(st.st_mode)) {
    entry = "link " + fs::read_symlink(path).string();
  } else if (S_ISDIR(st.st_mode)) {
    entry = "folder";
    for (const auto& child : fs::directory_iterator(path)) {
      const std::string child_name = name + "/" + child.path().filename().string();
      if (child_name != "/staging") snapshot(folder, child_name, out);
    }
  } else {
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || read(fd, content.data(), content.size()) != ssize_t(content.size())) std::abort();
    close(fd);
    entry = "file " + content;
  }
}

std::map<std::string, std::string> outside_state() {
  std::map<std::string, std::string> state;
  snapshot(scratch().root, "", state);
  return state;
}

// Opens a folder below the staging folder without ever passing a link: the harness's own
// changes must stay inside as well.
int open_beneath(int staging, const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(
      syscall(SYS_openat2, staging, path.empty() ? "." : path.c_str(), &how, sizeof how));
}

std::pair<std::string, std::string> split_parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t tab = line.find('\t');
    out.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

void run(std::string_view input) {
  Scratch& s = scratch();
  const std::vector<std::string> targets = {
      s.root,
      s.root + "/outside",
      s.root + "/outside/secret.txt",
      s.root + "/outside/missing",
      "..",
      "../outside",
      "../beside.txt",
      ".",
  };
  std::error_code ec;
  fs::remove_all(s.staging, ec);
  if (mkdir(s.staging.c_str(), 0755) != 0) std::abort();
  int staging = open(s.staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int root = open(s.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (staging < 0 || root < 0) std::abort();

  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const auto f = fields(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (f.size() < 2 || f[0].size() != 1) continue;
    const char op = f[0][0];
    const std::string& path = f[1];

    if (op == 'W' || op == 'A') {
      if (!quillmarch::export_::validate_piece_path(path)) continue;
      const std::string content = f.size() > 2 ? f[2] : std::string();
      const std::vector<std::uint8_t> bytes(content.begin(), content.end());
      const auto written =
          quillmarch::export_::write_piece(root, "staging", path, bytes, op == 'W');
      if (!written) continue;
      // A piece that succeeded is at the end of a plain file reached without any link.
      const int fd = open_beneath(staging, path, O_RDONLY | O_NOFOLLOW);
      if (fd < 0) std::abort();
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
      if (op == 'W' && st.st_size != off_t(bytes.size())) std::abort();
      std::string tail(bytes.size(), '\0');
      if (st.st_size < off_t(bytes.size()) ||
          pread(fd, tail.data(), tail.size(), st.st_size - off_t(bytes.size())) !=
              ssize_t(tail.size()) ||
          tail != content)
        std::abort();
      close(fd);
    } else if (op == 'L' || op == 'D') {
      const auto [parent, name] = split_parent(path);
      if (name.empty() || name == "." || name == "..") continue;
      const int folder = open_beneath(staging, parent, O_RDONLY | O_DIRECTORY);
      if (folder < 0) continue;
      if (op == 'D') {
        (void)mkdirat(folder, name.c_str(), 0755);
      } else {
        const std::size_t which =
            f.size() > 2 && !f[2].empty() ? std::size_t(f[2][0]) % targets.size() : 0;
        (void)symlinkat(targets[which].c_str(), folder, name.c_str());
      }
      close(folder);
    }
  }
  close(staging);
  close(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::map<std::string, std::string> before = outside_state();
  run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (outside_state() != before) std::abort();
  return 0;
}
