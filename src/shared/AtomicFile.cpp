/*
 * Replaces a file's text by writing a temporary file beside the link-resolved target, flushing it,
 * renaming it over the target and syncing the directory. Links are followed by hand so that the
 * real file is replaced and the link stays.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace atomicfile {

namespace {
constexpr int kMaxLinkHops = 40;  // the kernel's own limit for path resolution

// Builds the message from errno as it stands now, so any cleanup call made before it must save and
// restore errno.
bool fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what + ": " + std::strerror(errno);
  return false;
}

// No slash means the current directory; "/x" gives "/" rather than an empty text.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Partial writes loop on; EINTR retries, and any other error returns false with errno set.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

// Without the directory sync a power cut after the rename can bring the old file back.
bool syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

bool resolveLinks(const std::string& path, std::string& target) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    // A missing path also ends the walk, so a dangling link yields its target.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = current;
      return true;
    }
    // A reported size of 0 gets a 255-byte guess; a read that fills the buffer may be cut off, so
    // it fails.
    std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) return false;
    const std::string next(link.data(), static_cast<size_t>(length));
    // A relative target is taken from the link's directory: /a/b pointing to c gives /a/c.
    current = (!next.empty() && next[0] == '/') ? next : directoryOf(current) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

bool replaceFile(const std::string& path, const std::string& text, std::string* error,
                 mode_t newFileMode) {
  if (path.empty()) {
    errno = ENOENT;
    return fail(error, "empty path");
  }
  std::string target;
  if (!resolveLinks(path, target)) return fail(error, "cannot follow the link " + path);
  mode_t mode = newFileMode;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string pattern = target + ".tmp-XXXXXX";
  std::vector<char> tempPath(pattern.begin(), pattern.end());
  tempPath.push_back('\0');
  // Beside the target so that the rename stays within one file system.
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) return fail(error, "cannot create a temporary file beside " + target);
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  std::string step = "cannot write " + std::string(tempPath.data());
  // Close runs even after a failed step, and its own failure also fails the write.
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(tempPath.data(), target.c_str()) != 0) {
    ok = false;
    step = "cannot rename over " + target;
  }
  if (!ok) {
    // remove may overwrite errno, so it is kept for the failing step's message.
    const int saved = errno;
    std::remove(tempPath.data());
    errno = saved;
    return fail(error, step);
  }
  // The new text is in place; a folder that cannot be synced (some file systems refuse) leaves
  // only the power-cut window open, so it does not fail the replacement.
  syncDirectory(directoryOf(target));
  return true;
}

}  // namespace atomicfile
