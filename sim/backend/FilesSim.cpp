// Files of the simulated machine.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"

namespace fs = std::filesystem;

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  if (path.empty() || path[0] != '/') return false;
  std::error_code error;
  return fs::exists(fs::path(path), error);
}

// A launched application starts in the root folder.
std::string NSFileManager::currentDirectoryPath() const {
  return "/";
}

std::string URLByResolvingSymlinksInPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::path(path), error);
  if (error) return path;
  std::string out = resolved.string();
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

std::optional<double> URLContentModificationDate(const std::string& path) {
  std::error_code error;
  auto time = fs::last_write_time(fs::path(path), error);
  if (error) return std::nullopt;
  auto since = std::chrono::duration<double>(time.time_since_epoch()).count();
  return since;
}
