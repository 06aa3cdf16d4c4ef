// Files and folders of the machine, by absolute file-system path: whether one exists,
// where its symbolic links lead, when its contents last changed.
#pragma once

#include <optional>
#include <string>

class NSFileManager {
 public:
  static NSFileManager& defaultManager() {
    static NSFileManager manager;
    return manager;
  }
  // A file or folder exists at the path, symbolic links followed
  // ([NSFileManager fileExistsAtPath:]). False for an empty or relative path.
  bool fileExistsAtPath(const std::string& path) const;
  // The process's current folder, an absolute path; relative file locations are taken
  // from it ([NSFileManager currentDirectoryPath]).
  std::string currentDirectoryPath() const;
};

// An absolute path with the symbolic links of its existing part resolved; the part that
// does not exist is kept as written ([NSURL URLByResolvingSymlinksInPath] on a file URL).
// The path should already be standardized (no "." or ".." steps); a relative or empty
// path comes back unchanged.
std::string URLByResolvingSymlinksInPath(const std::string& path);

// When the contents of the file or folder at a path last changed
// (NSURLContentModificationDateKey), in reference-date seconds; none when it cannot be
// read.
std::optional<double> URLContentModificationDate(const std::string& path);

// File URLs as text, shared code of every backend.
// The "file://" URL of an absolute path, percent-encoded, ending in "/" for a folder
// ([NSURL fileURLWithPath:isDirectory:]).
std::string NSURLFileURLWithPath(const std::string& path, bool isDirectory);
// The path of a "file:" URL, percent escapes decoded ("file:///a%20b/" gives "/a b/");
// none when the text is not a file URL that parses (another scheme, a bad escape, a
// character a URL may not hold).
std::optional<std::string> NSURLPathOfFileURL(const std::string& url);
