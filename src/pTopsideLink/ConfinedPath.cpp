/*
 * Reaches files below a root one directory descriptor at a time. relativeComponents checks and
 * splits the path, and openParent descends through every component but the last with O_NOFOLLOW.
 * openConfined or removeConfined then acts on the last name relative to that descriptor. Each
 * intermediate descriptor is closed once the next is opened or the work is done, so only the
 * descriptor returned by openConfined outlives a call.
 */
#include "ConfinedPath.h"

#include <fcntl.h>
#include <unistd.h>

namespace topsidelink {

namespace {

// The directory holding the last component, opened level by level from the root; -1 when a
// level is missing, a link or not a directory.
int openParent(const std::string& root, const std::vector<std::string>& components) {
  // The root itself is opened without O_NOFOLLOW, so a root given as a symbolic link is followed;
  // only the levels below it are refused as links.
  int directory = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The bound i + 1 < size stops before the last component; with a single component the root
  // descriptor itself is returned.
  for (size_t i = 0; directory >= 0 && i + 1 < components.size(); ++i) {
    const int next =
        ::openat(directory, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(directory);
    directory = next;
  }
  return directory;
}

}  // namespace

bool relativeComponents(const std::string& relative, std::vector<std::string>& components) {
  components.clear();
  if (relative.empty() || relative[0] == '/' || relative.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  // The <= takes the text after the last slash too: "a//b/" yields "a", "", "b" and "", of which
  // only "a" and "b" are kept.
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    const std::string component = relative.substr(start, slash - start);
    if (component == "..") return false;
    if (!component.empty() && component != ".") components.push_back(component);
    start = slash + 1;
  }
  // A path of only dots and slashes, such as "./", has no component and is refused.
  return !components.empty();
}

int openConfined(const std::string& root, const std::string& relative, struct stat& status) {
  std::vector<std::string> components;
  if (!relativeComponents(relative, components)) return -1;
  const int directory = openParent(root, components);
  if (directory < 0) return -1;
  // Non-blocking, so that a FIFO in the tree cannot hold the opener.
  const int fd = ::openat(directory, components.back().c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(directory);
  if (fd < 0) return -1;
  // fstat runs on the descriptor, so the check applies to the file actually opened and not to the
  // name.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool removeConfined(const std::string& root, const std::string& relative) {
  std::vector<std::string> components;
  if (!relativeComponents(relative, components)) return false;
  const int directory = openParent(root, components);
  if (directory < 0) return false;
  struct stat status {};
  const char* name = components.back().c_str();
  // With AT_SYMLINK_NOFOLLOW a link in the last place is seen as a link rather than its target,
  // fails S_ISREG and is not unlinked.
  const bool removed = ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(status.st_mode) && ::unlinkat(directory, name, 0) == 0;
  ::close(directory);
  return removed;
}

}  // namespace topsidelink
