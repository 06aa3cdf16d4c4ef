/*
 * Reduces file locations to comparable strings: text clean-up comes first and symbolic links are
 * resolved last, while the name and extension helpers work on the text alone.
 */
#include "dock/model/DockPaths.h"

#include <filesystem>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

std::string WithoutTrailingSeparators(std::string path) {
  // Stopping at one character keeps the root "/" from becoming empty.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

}  // namespace

std::string NormalizedPath(const std::string& path) {
  if (path.empty()) return path;
  fs::path absolute(path);
  if (!absolute.is_absolute())
    absolute = fs::path(NSFileManager::defaultManager().currentDirectoryPath()) / absolute;
  // Lexical first, so that "link/.." means the folder holding the link, as in a file URL.
  std::string lexical = WithoutTrailingSeparators(absolute.lexically_normal().string());
  return WithoutTrailingSeparators(URLByResolvingSymlinksInPath(lexical));
}

std::string LastPathComponent(const std::string& path) {
  std::string trimmed = WithoutTrailingSeparators(path);
  if (trimmed == "/") return trimmed;
  // Without a separator, npos + 1 wraps to 0 and the whole string is returned.
  return trimmed.substr(trimmed.rfind('/') + 1);
}

std::string PathExtension(const std::string& path) {
  std::string last = LastPathComponent(path);
  std::size_t dot = last.rfind('.');
  // ".config" has no extension; "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0) return "";
  return last.substr(dot + 1);
}
