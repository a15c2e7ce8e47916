/*
 * Resolves a bare program name to an executable path. It looks first in the launcher's own folder,
 * read from /proc/self/exe, then along a colon-separated list of folders.
 */
#include "ProgramLocator.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mbutil/MBUtils.h"

namespace antler {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to an executable counts; S_ISREG keeps out directories,
  // which also pass X_OK.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string OwnFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the returned length alone bounds the string built
  // below.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return "";
  const std::string path(buffer, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  // An executable directly under "/" yields "/" rather than "".
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FindProgram(const std::string& name, const std::string& own_folder,
                        const std::string& path_list) {
  // A name holding "/" is refused, so a lookup cannot leave the searched folders.
  if (name.empty() || name.find('/') != std::string::npos) return "";
  if (!own_folder.empty() && IsExecutableFile(own_folder + "/" + name)) {
    return own_folder + "/" + name;
  }
  for (const std::string& folder : parseString(path_list, ':')) {
    // Empty entries are skipped rather than taken as the current folder.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

}  // namespace antler
