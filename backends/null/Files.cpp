// Files on the null machine: there are none, no link leads anywhere and no date is known.
#include "platform/Files.h"

bool NSFileManager::fileExistsAtPath(const std::string&) const {
  return false;
}

std::string NSFileManager::currentDirectoryPath() const {
  return "/";
}

std::string URLByResolvingSymlinksInPath(const std::string& path) {
  return path;
}

std::optional<double> URLContentModificationDate(const std::string&) {
  return std::nullopt;
}
