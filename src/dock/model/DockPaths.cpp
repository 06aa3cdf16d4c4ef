#include "dock/model/DockPaths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string NormalizedPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  if (error) absolute = fs::path(path);
  // Lexical first, so that "link/.." means the folder holding the link, as in a file URL.
  fs::path lexical = absolute.lexically_normal();
  fs::path resolved = fs::weakly_canonical(lexical, error);
  std::string result = error ? lexical.string() : resolved.string();
  while (result.size() > 1 && result.back() == '/')
    result.pop_back();
  return result;
}
