// Files below a root directory, reached without leaving it: no absolute paths, no ".."
// components, no NUL, no symbolic link at any level below the root, regular files only. Every
// level is opened relative to the one above it, so a link swapped in while the path is walked
// is refused too.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace topsidelink {

// Splits a relative path into its components (empty and "." ones dropped); false for an
// absolute path, a ".." component or a NUL character.
bool relativeComponents(const std::string& relative, std::vector<std::string>& components);

// Opens root/relative read-only; the descriptor (the caller closes it), or -1 when the path
// is refused, missing or not a regular file. `status` gets the file's status.
int openConfined(const std::string& root, const std::string& relative, struct stat& status);

// Removes root/relative when it is a regular file reached as above; false otherwise (a
// directory, a link or a missing file stays as it is).
bool removeConfined(const std::string& root, const std::string& relative);

}  // namespace topsidelink
