/*
 * Starts Xvfb with -displayfd, reads back the display number it prints once it serves, and keeps
 * its pid so the destructor can stop it.
 */
#include "VirtualDisplay.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kStartSeconds = 20;

}  // namespace

VirtualDisplay::~VirtualDisplay() {
  // A pid of zero or less means no child was started.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

bool VirtualDisplay::start(std::string* why) {
  int ready[2];
  if (::pipe(ready) != 0) {
    *why = "pipe failed";
    return false;
  }
  pid = ::fork();
  if (pid < 0) {
    *why = "fork failed";
    return false;
  }
  if (pid == 0) {
    ::close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    // Xvfb writes the display number it chose to that descriptor once it serves.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "640x640x24", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string number;
  pollfd waiting{ready[0], POLLIN, 0};
  // Each wait allows up to 20 seconds. Reading stops at a newline, at end of file (Xvfb exited, or
  // exec failed and the child ended with 127), or on a read error.
  while (::poll(&waiting, 1, kStartSeconds * 1000) == 1) {
    char chunk[16];
    const ssize_t got = ::read(ready[0], chunk, sizeof chunk);
    if (got <= 0) break;
    number.append(chunk, static_cast<size_t>(got));
    if (number.find('\n') != std::string::npos) break;
  }
  ::close(ready[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // Empty means the number never came: timeout, exit or failed exec.
  if (number.empty()) {
    *why = "Xvfb did not start (is the xvfb package installed?)";
    return false;
  }
  displayName = ":" + number;
  return true;
}
