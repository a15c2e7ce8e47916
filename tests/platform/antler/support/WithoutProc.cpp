// tWithoutProc PROGRAM [ARGS...]: runs PROGRAM (a path) where /proc holds nothing: an empty
// file system is mounted over it in a mount namespace of its own, private, so nothing leaks to
// the rest of the machine. For the launcher's test of a /proc that cannot be read. Exits 77,
// with one line, when it cannot hide /proc (no privilege for a mount namespace).
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fputs("usage: tWithoutProc PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  // The tmpfs is mounted only once the namespace's mounts no longer propagate anywhere.
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/proc", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    std::fprintf(stderr, "tWithoutProc: cannot hide /proc: %s\n", std::strerror(errno));
    return 77;
  }
  execv(argv[1], argv + 1);
  std::fprintf(stderr, "tWithoutProc: %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
