#include "moos/ListeningSockets.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

namespace MOOS {
namespace Net {
namespace {

constexpr const char* kListenState = "0A";

// The inode of a socket from an open file's link text ("socket:[12345]"); 0 for anything else.
unsigned long SocketInode(const std::string& link) {
  unsigned long inode = 0;
  char end = 0;
  if (std::sscanf(link.c_str(), "socket:[%lu%c", &inode, &end) != 2 || end != ']') return 0;
  return inode;
}

// The listening inodes of `port` into `inodes`; false when neither table can be read.
bool ReadListeningInodes(int port, std::vector<unsigned long>& inodes) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  bool readable = false;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    std::string line;
    if (!std::getline(file, line)) continue;  // header
    readable = true;
    while (std::getline(file, line)) {
      // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      unsigned long inode = 0;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      const size_t colon = local.rfind(':');
      if (fields && state == kListenState && colon != std::string::npos &&
          local.substr(colon) == wanted)
        inodes.push_back(inode);
    }
  }
  return readable;
}

// Whether `pid` has one of the sockets `listening` open; false in *readable when its open
// files cannot be listed.
bool HoldsOneOf(pid_t pid, const std::vector<unsigned long>& listening, bool* readable) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* files = opendir(folder.c_str());
  *readable = files != nullptr;
  if (files == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(files);
    if (entry == nullptr) break;
    char link[64];
    const std::string path = folder + "/" + entry->d_name;
    const ssize_t length = readlink(path.c_str(), link, sizeof(link) - 1);
    if (length <= 0) continue;
    const unsigned long inode = SocketInode(std::string(link, static_cast<size_t>(length)));
    found = inode != 0 && std::find(listening.begin(), listening.end(), inode) != listening.end();
  }
  closedir(files);
  return found;
}

// The parent of process `pid` from /proc/<pid>/stat; 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // "pid (command) state parent ...": the command may hold blanks and parentheses.
  const size_t close_paren = text.rfind(')');
  char state = 0;
  int parent = 0;
  if (close_paren == std::string::npos ||
      std::sscanf(text.c_str() + close_paren + 1, " %c %d", &state, &parent) != 2)
    return 0;
  return static_cast<pid_t>(parent);
}

// The processes descended from `pid`, nearest first.
std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // (process, its parent)
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return {};
  while (const dirent* entry = readdir(processes)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (number <= 0 || *end != '\0') continue;
    const pid_t process = static_cast<pid_t>(number);
    parents.emplace_back(process, ParentOf(process));
  }
  closedir(processes);
  std::vector<pid_t> family{pid};
  for (size_t next = 0; next < family.size(); ++next) {
    for (const auto& [process, parent] : parents) {
      if (parent == family[next]) family.push_back(process);
    }
  }
  family.erase(family.begin());
  return family;
}

}  // namespace

std::vector<unsigned long> ListeningInodes(int port) {
  std::vector<unsigned long> inodes;
  ReadListeningInodes(port, inodes);
  return inodes;
}

Listener FamilyListensOn(pid_t pid, int port) {
  std::vector<unsigned long> listening;
  if (!ReadListeningInodes(port, listening)) return Listener::kCannotTell;
  if (listening.empty()) return Listener::kNotHeld;
  bool readable = false;
  if (HoldsOneOf(pid, listening, &readable)) return Listener::kHeld;
  if (!readable) return Listener::kCannotTell;
  // Only when the process itself does not hold it: the scan reads every process's stat.
  for (const pid_t descendant : Descendants(pid)) {
    if (HoldsOneOf(descendant, listening, &readable)) return Listener::kHeld;
  }
  return Listener::kNotHeld;
}

}  // namespace Net
}  // namespace MOOS
