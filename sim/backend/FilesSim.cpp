// Files of the simulated machine: the home as it is, the machine's own folders in its
// root folder, links read in the machine's terms.
#include "platform/Files.h"
#include "world/World.h"

using sim::World;

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  return World::current().fileExists(path);
}

// A launched application starts in the root folder.
std::string NSFileManager::currentDirectoryPath() const {
  return "/";
}

std::string URLByResolvingSymlinksInPath(const std::string& path) {
  World& world = World::current();
  ++world.linkResolutions[path];
  return world.resolveLinks(path);
}

std::optional<double> URLContentModificationDate(const std::string& path) {
  World& world = World::current();
  ++world.modificationDateReads[path];
  return world.modificationDate(path);
}
