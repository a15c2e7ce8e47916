/*
 * Starts a program with fork and execv, with its output going to a file and its input read from
 * /dev/null. An exec failure reaches the parent through a close-on-exec pipe: the pipe reaches
 * end-of-file once exec succeeds, and carries errno otherwise. Every descriptor is opened
 * O_CLOEXEC, so none of the launcher's reach the program.
 */
#include "Spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace antler {

namespace {

// Runs in the child between fork and exec: async-signal-safe calls only. Never returns.
[[noreturn]] void ExecChild(const char* path, char* const argv[], int output_fd, int null_fd,
                            int error_pipe, pid_t launcher) {
  // The child becomes the leader of a new group whose id is its own pid.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != launcher) _exit(127);  // the launcher died before the line above
  // Ignored dispositions survive exec, so the launcher's are reset here.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask also survives exec, and the launcher blocks its stop signals; the program
  // starts with none blocked.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // dup2 clears close-on-exec on descriptors 0 to 2, so they survive exec while the originals
  // close.
  if (dup2(null_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(output_fd, 2) < 0) {
    const int code = errno;
    (void)!write(error_pipe, &code, sizeof(code));
    _exit(127);
  }
  execv(path, argv);
  const int code = errno;
  (void)!write(error_pipe, &code, sizeof(code));
  _exit(127);
}

}  // namespace

SpawnResult SpawnProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::string& output_path, bool truncate) {
  SpawnResult result;
  std::vector<char*> argv;
  // The pointers refer into args, which outlives the fork and exec; the cast only meets the
  // signature of execv.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Appending lets a second program with the same log name keep the output of the first.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
  const int output_fd = open(output_path.c_str(), flags, 0644);
  if (output_fd < 0) {
    result.error = "cannot open " + output_path + ": " + std::strerror(errno);
    return result;
  }
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int error_pipe[2];
  if (null_fd < 0 || pipe2(error_pipe, O_CLOEXEC) != 0) {
    result.error = std::string("cannot prepare the child: ") + std::strerror(errno);
    close(output_fd);
    if (null_fd >= 0) close(null_fd);
    return result;
  }

  // Taken before the fork, because inside the child getpid would give the child's own pid.
  const pid_t launcher = getpid();
  const pid_t pid = fork();
  if (pid == 0) ExecChild(path.c_str(), argv.data(), output_fd, null_fd, error_pipe[1], launcher);
  // Saved at once, because the close calls below may change errno.
  const int fork_errno = errno;
  close(output_fd);
  close(null_fd);
  // The parent's write end must close, or the read below would never see end-of-file after a
  // successful exec.
  close(error_pipe[1]);
  if (pid < 0) {
    close(error_pipe[0]);
    result.error = std::string("fork failed: ") + std::strerror(fork_errno);
    return result;
  }

  // The pipe closes on a successful exec; otherwise it carries the exec's errno.
  int code = 0;
  ssize_t got;
  do {
    got = read(error_pipe[0], &code, sizeof(code));
  } while (got < 0 && errno == EINTR);
  close(error_pipe[0]);
  // A full int means dup2 or exec failed; the child has then exited with 127 and is reaped here so
  // it leaves no zombie.
  if (got == static_cast<ssize_t>(sizeof(code))) {
    waitpid(pid, nullptr, 0);
    result.error = path + ": " + std::strerror(code);
    return result;
  }
  result.pid = pid;
  return result;
}

}  // namespace antler
