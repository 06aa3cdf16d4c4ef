// The machine's files: the home as it is on the host, everything else of the machine
// in its own root folder, symbolic links read in the machine's terms, bundles and their
// modification dates.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "world/HostFolders.h"
#include "world/World.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

// Seconds from the Unix epoch to the reference date (1 January 2001).
constexpr double kReferenceEpoch = 978307200.0;
// Links followed in one resolution before it gives up (a loop), as the system does.
constexpr int kMaxLinks = 32;

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string Parent(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "" : path.substr(0, slash);
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

fs::file_time_type FileTime(double referenceSeconds) {
  auto since = std::chrono::duration<double>(referenceSeconds + kReferenceEpoch);
  auto system = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
  return std::chrono::file_clock::from_sys(system);
}

// The whole contents of the file open as `file`, or none when it cannot be read.
std::optional<std::string> ReadOpenFile(int file) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(file, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Writes `text` to the file unless it already holds exactly that (so that its
// modification date stays), making the folders that hold it. A file made here is given
// `mode` (less the process's umask); one that was there keeps its own. `fresh` says
// the file cannot be there yet (its bundle was not), so it is not read first. Whether
// the file was there before, for the caller's permissions.
bool WriteIfChanged(const fs::path& path, const std::string& text, mode_t mode, bool fresh,
                    bool* written) {
  bool existed = false;
  if (!fresh) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
      existed = true;
      const auto held = ReadOpenFile(file);
      close(file);
      if (held && *held == text) return true;  // keep its modification date
    } else {
      existed = errno != ENOENT;  // there, but not to be read
    }
  }
  if (!existed) MakeFoldersOrThrow(path.parent_path());
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (file >= 0) {
    if (!existed) NoteMadeFile(path.string());
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(file, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(file);
  }
  *written = true;
  return existed;
}

// The entries of the folder open as `folder`, read in large batches.
std::vector<FolderEntry> ListOpenFolder(int folder) {
  std::vector<FolderEntry> entries;
  alignas(dirent64) char buffer[16384];
  for (;;) {
    const ssize_t n = getdents64(folder, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      const char* name = e->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
          type = S_ISDIR(st.st_mode)   ? DT_DIR
                 : S_ISLNK(st.st_mode) ? DT_LNK
                 : S_ISREG(st.st_mode) ? DT_REG
                                       : DT_UNKNOWN;
      }
      entries.push_back({name, type == DT_DIR   ? FolderEntry::Kind::Folder
                               : type == DT_LNK ? FolderEntry::Kind::Link
                               : type == DT_REG ? FolderEntry::Kind::File
                                                : FolderEntry::Kind::Other});
    }
  }
  return entries;
}

// Removes everything in the folder open as `folder` (and closes it): the names are read
// first, then removed, so that removing does not disturb the listing.
void RemoveContents(int folder) {
  for (const auto& entry : ListOpenFolder(folder)) {
    const bool isFolder = entry.kind == FolderEntry::Kind::Folder;
    if (isFolder) {
      const int inner =
          openat(folder, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner >= 0) RemoveContents(inner);
    }
    unlinkat(folder, entry.name.c_str(), isFolder ? AT_REMOVEDIR : 0);
  }
  close(folder);
}

}  // namespace

std::vector<FolderEntry> ListFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  auto entries = ListOpenFolder(fd);
  close(fd);
  return entries;
}

namespace {

// Files and folders noted as made, by path: sorted, so that what lies in a folder follows
// it.
struct MadeNotes {
  std::mutex mutex;
  std::set<std::string> files, folders;
};

MadeNotes& TheMadeNotes() {
  static MadeNotes notes;
  return notes;
}

// What was noted as made in a folder, by name, each folder with what was made in it.
struct MadeIn {
  std::map<std::string, MadeIn> folders;
  std::vector<std::string> files;
};

// Takes the notes of what lies in `folder` (without it) out of `notes`, into `made`.
// Whether there were any.
bool TakeNotes(std::set<std::string>& notes, const std::string& folder, bool folders,
               MadeIn& made) {
  const std::string prefix = folder + "/";
  auto it = notes.lower_bound(prefix);
  bool any = false;
  while (it != notes.end() && it->compare(0, prefix.size(), prefix) == 0) {
    std::vector<std::string> parts = Components(it->substr(prefix.size()));
    MadeIn* in = &made;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      in = &in->folders[parts[i]];
    if (!parts.empty()) {
      if (folders)
        in->folders[parts.back()];
      else
        in->files.push_back(parts.back());
      any = true;
    }
    it = notes.erase(it);
  }
  return any;
}

void RemoveMade(int parent, const std::string& name, const MadeIn& made);

// Removes by name what was noted as made in the folder open as `folder`.
void RemoveNoted(int folder, const MadeIn& made) {
  for (const auto& [inner, innerMade] : made.folders)
    RemoveMade(folder, inner, innerMade);
  for (const auto& file : made.files)
    unlinkat(folder, file.c_str(), 0);
}

// Removes the folder `name` in the folder open as `parent`, what was made in it by name
// first; what else it holds is listed and removed. A link or a file where the folder
// was made is removed, never followed.
void RemoveMade(int parent, const std::string& name, const MadeIn& made) {
  // A folder with nothing made in it is most often empty: removed without being opened.
  if (made.folders.empty() && made.files.empty()) {
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return;
    if (errno == ENOTDIR) {
      unlinkat(parent, name.c_str(), 0);
      return;
    }
  }
  const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    if (errno == ENOTDIR || errno == ELOOP) unlinkat(parent, name.c_str(), 0);
    return;
  }
  RemoveNoted(folder, made);
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) {
    close(folder);
    return;
  }
  RemoveContents(folder);  // what else it holds
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void NoteMadeFile(const std::string& path) {
  MadeNotes& notes = TheMadeNotes();
  std::lock_guard lock(notes.mutex);
  notes.files.insert(path);
}

void NoteMadeFolder(const std::string& path) {
  MadeNotes& notes = TheMadeNotes();
  std::lock_guard lock(notes.mutex);
  notes.folders.insert(path);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  if (mkdir(folder.c_str(), 0777) == 0) {
    NoteMadeFolder(folder);
    return true;
  }
  if (errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  const auto slash = folder.find_last_not_of('/', folder.rfind('/'));
  if (slash == std::string::npos || !MakeFolders(folder.substr(0, slash + 1))) return false;
  if (mkdir(folder.c_str(), 0777) == 0) {
    NoteMadeFolder(folder);
    return true;
  }
  return errno == EEXIST;
}

void MakeFoldersOrThrow(const fs::path& folder) {
  if (!MakeFolders(folder.string())) fs::create_directories(folder);
}

void RemoveTree(const fs::path& path) {
  if (path.empty()) return;
  MadeIn made;
  bool any = false;
  {
    std::string top = path.string();
    while (top.size() > 1 && top.back() == '/')
      top.pop_back();
    MadeNotes& notes = TheMadeNotes();
    std::lock_guard lock(notes.mutex);
    any = TakeNotes(notes.folders, top, true, made);
    any = TakeNotes(notes.files, top, false, made) || any;
    notes.folders.erase(top);
    notes.files.erase(top);
  }
  const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    // Not a folder (a file, a link, or nothing there).
    if (errno != ENOENT) unlink(path.c_str());
    return;
  }
  if (any) {
    RemoveNoted(folder, made);
    if (rmdir(path.c_str()) == 0) {
      close(folder);
      return;
    }
  }
  RemoveContents(folder);
  rmdir(path.c_str());
}

fs::path World::hostPath(const std::string& path) const {
  const std::string h = home.string();
  // The home, what lies in it and the folders that hold it are the host's own.
  if (path == h || StartsWithFolder(path, h) || StartsWithFolder(h, path) || path == "/")
    return fs::path(path);
  return root / fs::path(path).relative_path();
}

std::string World::resolveLinks(const std::string& path) const {
  if (path.empty() || path[0] != '/') return path;
  // Most paths have no link on their way: they are what they say.
  bool linked = false;
  for (std::size_t slash = path.find('/', 1); !linked; slash = path.find('/', slash + 1)) {
    linked = links.count(path.substr(0, slash)) > 0;
    if (slash == std::string::npos) break;
  }
  if (!linked && path.find("/.") == std::string::npos) return path;
  std::vector<std::string> pending = Components(path);
  std::reverse(pending.begin(), pending.end());  // the next component last
  std::string resolved;                          // "" is the root folder
  int links = 0;
  bool missing = false;
  while (!pending.empty()) {
    std::string part = pending.back();
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      resolved = Parent(resolved);
      continue;
    }
    std::string next = resolved + "/" + part;
    if (missing) {
      resolved = next;
      continue;
    }
    std::error_code error;
    fs::path host = hostPath(next);
    fs::file_status status = fs::symlink_status(host, error);
    if (error || !fs::exists(status)) {
      missing = true;  // the rest is kept as written
      resolved = next;
      continue;
    }
    if (fs::is_symlink(status) && links < kMaxLinks) {
      ++links;
      std::string target = fs::read_symlink(host, error).string();
      if (error) return path;
      if (!target.empty() && target[0] == '/') resolved.clear();
      auto parts = Components(target);
      for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        pending.push_back(*it);
      continue;
    }
    resolved = next;
  }
  return resolved.empty() ? "/" : resolved;
}

bool World::fileExists(const std::string& path) const {
  if (path.empty() || path[0] != '/') return false;
  std::error_code error;
  return fs::exists(hostPath(resolveLinks(path)), error);
}

std::optional<double> World::modificationDate(const std::string& path) const {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::error_code error;
  auto time = fs::last_write_time(hostPath(resolveLinks(path)), error);
  if (error) return std::nullopt;
  auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration<double>(system.time_since_epoch()).count() - kReferenceEpoch;
}

void World::installBundle(const SimApp& app) {
  if (app.bundlePath.empty() || app.bundlePath[0] != '/') return;
  const bool inHome = StartsWithFolder(app.bundlePath, home.string());
  fs::path bundle = hostPath(app.bundlePath);
  struct stat st;
  const bool fresh = lstat(bundle.c_str(), &st) != 0 && errno == ENOENT;
  if (!fresh && S_ISLNK(st.st_mode)) return;  // a link stays one
  bool written = false;
  std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "  <key>CFBundleIdentifier</key>\n  <string>" +
      app.bundleID + "</string>\n  <key>CFBundleName</key>\n  <string>" + app.name +
      "</string>\n  <key>CFBundleExecutable</key>\n  <string>" +
      fs::path(app.executablePath).filename().string() + "</string>\n</dict>\n</plist>\n";
  // A bundle that is not there yet holds none of its files: it is made first (its
  // parent is most often there), and they are written without being read first.
  if (fresh) MakeFolders(bundle.string());
  WriteIfChanged(bundle / "Contents/Info.plist", plist, 0666, fresh, &written);
  if (StartsWithFolder(app.executablePath, app.bundlePath)) {
    fs::path exe = hostPath(app.executablePath);
    // The executable is its owner's to run: made so, or made so if it was there.
    const bool existed = WriteIfChanged(exe, "#!/bin/sh\n# " + app.name + " (simulated)\n",
                                        0666 | S_IXUSR, fresh, &written);
    std::error_code error;
    if (existed) fs::permissions(exe, fs::perms::owner_exec, fs::perm_options::add, error);
  }
  // Bundles of the machine's own folders are new with the machine: dated now, so a run
  // reads the same dates every time.
  std::error_code error;
  if (!inHome && written) fs::last_write_time(bundle, FileTime(kernel.referenceSeconds()), error);
}

void World::touchBundle(const std::string& path) {
  std::error_code error;
  fs::last_write_time(hostPath(resolveLinks(path)), FileTime(kernel.referenceSeconds()), error);
  transcript.add(error ? "could not touch " + path : "touched " + path);
}

void World::deleteBundle(const std::string& path) {
  std::error_code error;
  fs::remove_all(hostPath(path), error);
  std::erase_if(links,
                [&](const std::string& l) { return l == path || StartsWithFolder(l, path); });
  transcript.add("deleted " + path);
}

void World::makeLink(const std::string& link, const std::string& target) {
  fs::path host = hostPath(link);
  std::error_code error;
  fs::create_directories(host.parent_path(), error);
  fs::remove(host, error);
  fs::create_symlink(fs::path(target), host, error);
  if (!error) links.insert(link);
}

void World::findLinksInHome() {
  // Folders are gone into, links are not followed.
  std::vector<fs::path> pending{home};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    for (const auto& entry : ListFolder(folder)) {
      if (entry.kind == FolderEntry::Kind::Link) links.insert((folder / entry.name).string());
      if (entry.kind == FolderEntry::Kind::Folder) pending.push_back(folder / entry.name);
    }
  }
}

}  // namespace sim
