// Any bytes from a connection: the server's decoder and frame handling neither crash nor hang,
// and what it decodes encodes back to the same bytes.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DbServer.h"
#include "moos/Wire.h"

namespace {

void CheckDecoder(const uint8_t* data, size_t size) {
  MOOS::Wire::FrameReader reader(MOOS::Wire::kMaxGreetingBytes);
  reader.Append(reinterpret_cast<const char*>(data), size);
  std::string_view body;
  while (reader.Next(body) == MOOS::Wire::FrameReader::Result::kFrame) {
    MOOS::Wire::Frame frame;
    if (!MOOS::Wire::DecodeFrame(body, frame)) continue;
    if (frame.kind == MOOS::Wire::Kind::kPost || frame.kind == MOOS::Wire::Kind::kMail) {
      std::string again;
      MOOS::Wire::AppendMessage(again, frame.kind, frame.msg);
      if (again.substr(4) != body) std::abort();
    }
  }
}

// The bytes as one client's stream into a server, after a valid greeting half the time (so
// the frames behind it are handled too).
void FeedServer(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
  MOOS::DbServer::Options options;
  MOOS::DbServer server(options);
  server.Adopt(ends[0]);
  std::string stream;
  if (size > 0 && data[0] % 2 == 0) {
    MOOS::Wire::AppendHello(stream, "fuzzer");
    MOOS::Wire::AppendSubscribe(stream, "A");
  }
  stream.append(reinterpret_cast<const char*>(data), size);
  if (send(ends[1], stream.data(), stream.size(), MSG_NOSIGNAL) < 0) return;
  shutdown(ends[1], SHUT_WR);
  char sink[65536];
  for (int round = 0; round < 8; ++round) {
    server.ServeOnce(0);
    while (recv(ends[1], sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
  }
  close(ends[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckDecoder(data, size);
  FeedServer(data, size);
  return 0;
}
