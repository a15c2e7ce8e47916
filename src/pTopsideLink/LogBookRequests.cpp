// The log-book request of consoles: listing, fetching and deleting log files.
#include <cstdio>

#include "TopsideLink.h"

void TopsideLink::handleLogBookControl(const IMC::LogBookControl& request) {
  const IMC::LogBookEntry* last =
      request.msg.empty() ? nullptr : request.msg[request.msg.size() - 1];
  std::printf("server receive %s: %lf, %u, %u, %s\n", request.getName(), request.getTimeStamp(),
              unsigned(request.command), last != nullptr ? unsigned(last->type) : 0u,
              last != nullptr ? last->context.c_str() : "");
  std::fflush(stdout);
}
