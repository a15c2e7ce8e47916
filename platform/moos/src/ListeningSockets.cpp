#include "moos/ListeningSockets.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace

std::vector<unsigned long> ListeningInodes(int port) {
  std::vector<unsigned long> inodes;
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // header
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
  return inodes;
}

bool ProcessListensOn(pid_t pid, int port) {
  const std::vector<unsigned long> listening = ListeningInodes(port);
  if (listening.empty()) return false;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* files = opendir(folder.c_str());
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

}  // namespace Net
}  // namespace MOOS
