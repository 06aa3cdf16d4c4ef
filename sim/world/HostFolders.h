// The host's folders as the simulated machines use them: listing one and removing one
// with everything in it, with few calls to the host's file system (a soak sets up and
// removes thousands of homes, and reads its log folder many times a session).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// An entry of a folder, of the kind the listing itself says (a link is not followed).
struct FolderEntry {
  enum class Kind { File, Folder, Link, Other };
  std::string name;
  Kind kind = Kind::Other;
};

// The entries of a folder but "." and "..", in the order the host lists them; none
// when it cannot be read.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder);

// Removes what `path` names: a folder with everything in it, or a file or a link (a
// link is removed, never followed). What cannot be removed is left; nothing is reported.
// The same as std::filesystem::remove_all with an error code, listing each folder once.
void RemoveTree(const std::filesystem::path& path);

}  // namespace sim
