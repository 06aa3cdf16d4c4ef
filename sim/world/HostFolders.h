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
// The same as std::filesystem::remove_all with an error code. The files and folders
// noted as made (below) inside it are removed by name, deepest first, through folders
// opened without following links; only a folder that still holds something else (or
// is not what was made) is listed, once.
void RemoveTree(const std::filesystem::path& path);

// Notes a file or folder the simulator made, for RemoveTree to remove by name. A note
// is only ever a name to try inside a tree being removed: one that names nothing, or
// something else by now, does no harm. Notes inside a removed tree are forgotten.
void NoteMadeFile(const std::string& path);
void NoteMadeFolder(const std::string& path);

// Makes a folder and those that hold it, as std::filesystem::create_directories does,
// with one mkdir for a folder whose parent is there (most are): the folders that hold it
// are only looked at when that fails for want of one. Each folder made is noted as made.
// Whether the folder is there now.
bool MakeFolders(const std::string& folder);

// The same for a folder that must be there: one that cannot be made is reported as
// std::filesystem::create_directories reports it (it throws).
void MakeFoldersOrThrow(const std::filesystem::path& folder);

}  // namespace sim
