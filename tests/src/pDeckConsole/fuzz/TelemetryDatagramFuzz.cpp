// Arbitrary telemetry datagrams: decoded as one IMC packet each and printed. Inputs whose first
// byte is odd are framed as a valid packet of a printed kind first.
#include "FuzzConsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DeckConsole& app = deckfuzz::console();
  std::vector<uint8_t> datagram(data, data + size);
  if (size >= 2 && (data[0] & 1)) datagram = deckfuzz::framed(data[1], data + 2, size - 2);
  std::unique_ptr<IMC::Message> message = app.decodeDatagram(datagram.data(), datagram.size());
  app.processMessage(message.get());
  return 0;
}
