// The log book that consoles see: the log files of the log tree (LogDir / vehicle / date /
// time / file), listed by kind, and the requests that name files to fetch or delete. Nothing
// here touches a socket.
//
// Request and reply texts are JSON objects { run key: { kind key: { "file": name, ... } } },
// where the run key is the run directory below the root ("alpha/2023-11-16/103058").
#pragma once

#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

namespace topsidelink {

// The kind keys and the file name each has in this mission (an empty name matches nothing).
using LogFileNames = std::vector<std::pair<std::string, std::string>>;

// One file named by a request.
struct LogFileRequest {
  std::string runKey;
  std::string kindKey;
  std::string file;
  // The file's path below the root: run key, "/" (unless the run key is empty or ends with
  // one), file.
  std::string relativePath() const;
  // False for a run key or file name that is absolute or holds a ".." component or a NUL.
  bool isConfined() const;
};

// Appends directory + "/" + name for every entry of a directory ("/" left out when the
// directory ends with one); nothing when the path is not a directory (links not followed).
void getAllFiles(const std::string& directory, std::vector<std::string>& list);
// The size of a file in bytes; 0 when its status cannot be read.
double getFileSize(const std::string& path);

// The LIST reply: every regular file four levels below `root` (which ends with "/") whose
// name is one of the kinds' names, as { run key: { kind: { "file", "size" } } }; null when
// there is none.
Json::Value listLogFiles(const std::string& root, const LogFileNames& names);

// Reads a RETR or DELE text whole: true, with its files in member order (run keys sorted,
// then kind keys), only when it is an object of objects of objects whose "file" reads as text.
bool readLogRequest(const std::string& text, Json::Value& document,
                    std::vector<LogFileRequest>& files);

// Deletes the files of a request read by readLogRequest and returns the DELE reply: the
// document with "result" = "success" or "failure" set in every kind object.
Json::Value deleteLogFiles(const std::string& root, const Json::Value& document,
                           const std::vector<LogFileRequest>& files);

}  // namespace topsidelink
