// Starting one program as a child process of the launcher.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace antler {

struct SpawnResult {
  pid_t pid = -1;     // the child, when started
  std::string error;  // why it could not be started, otherwise
};

// Starts the executable at `path` with the argument vector `args` (args[0] is the name the
// program sees as its own). Its standard output and error go to `output_path` (truncated first
// when `truncate`, else appended), standard input is /dev/null. The child gets its own process
// group (a Ctrl-C at the terminal reaches only the launcher, which forwards it to the group), the
// default signal dispositions and an empty signal mask, and SIGTERM should the launcher die. A
// failing exec is reported here, not as an exit of the child.
SpawnResult SpawnProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::string& output_path, bool truncate);

}  // namespace antler
