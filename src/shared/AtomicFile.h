// Crash-safe replacement of a file's contents, for the files that matter (origin file, plan
// store): a reader, or the file after a crash or power cut, holds either the whole old text or
// the whole new text, never a mix or a truncated file.
#pragma once

#include <sys/types.h>

#include <string>

namespace atomicfile {

// Writes `text` to a temporary file in the target's directory, flushes it to disk, renames it
// over the target and syncs the directory. A symbolic link at `path` is followed: its final
// target is replaced and the link stays. An existing target keeps its permission bits; a new
// one gets `newFileMode`. False when anything failed; the target is then left as it was, no
// temporary file remains, and `error` (optional) says what failed.
bool replaceFile(const std::string& path, const std::string& text, std::string* error = nullptr,
                 mode_t newFileMode = 0644);

// The file a path names once symbolic links are followed (the path itself when it is not a
// link; a dangling link gives its target). False for a link loop or an unreadable link.
bool resolveLinks(const std::string& path, std::string& target);

}  // namespace atomicfile
