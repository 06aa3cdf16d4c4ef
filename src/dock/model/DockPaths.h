// The one normalisation of file locations that every Dock path comparison goes through:
// icon keys, the system Dock's pinned entries and badges, and the icon image cache file
// their data under the same normalised path.
#pragma once

#include <string>

// Makes path absolute (against the process's current folder), removes "." and ".." steps
// and repeated or trailing separators without looking at the disk, then resolves the
// symbolic links of the part that exists. A path that cannot be resolved keeps its
// lexical form. The empty path stays empty.
std::string NormalizedPath(const std::string& path);

// The last component of a path, a trailing separator ignored ("/A/Notes.app/" gives
// "Notes.app").
std::string LastPathComponent(const std::string& path);
// The extension of the last component, without its dot ("app"); empty when it has none.
std::string PathExtension(const std::string& path);
