// Finding a program by its bare name: beside the launcher first, then on PATH.
#pragma once

#include <string>

namespace antler {

// The folder of the running executable ("" when it cannot be read).
std::string OwnFolder();

// The path of an executable regular file named `name` in `own_folder`, else in the first folder
// of `path_list` (colon-separated, empty entries skipped) that holds one; "" when none does.
std::string FindProgram(const std::string& name, const std::string& own_folder,
                        const std::string& path_list);

}  // namespace antler
