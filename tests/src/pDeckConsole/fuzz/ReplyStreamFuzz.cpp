// Arbitrary reply streams: fed to the console's reply parser in reads whose sizes the input
// picks, with valid packets of the printed kinds mixed in; every completed message is printed.
#include "FuzzConsole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DeckConsole& app = deckfuzz::console();
  std::vector<uint8_t> stream;
  // Segments: a length byte, then that many bytes, taken raw or (odd length) framed.
  size_t at = 0;
  while (at < size) {
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    const uint8_t* segment = data + at + 1;
    if ((data[at] & 1) && length > 0) {
      const std::vector<uint8_t> packet = deckfuzz::framed(segment[0], segment + 1, length - 1);
      stream.insert(stream.end(), packet.begin(), packet.end());
    } else {
      stream.insert(stream.end(), segment, segment + length);
    }
    at += 1 + length;
  }
  size_t fed = 0;
  size_t read = size ? 1 + data[0] % 61 : 1;
  while (fed < stream.size()) {
    const size_t length = std::min(read, stream.size() - fed);
    for (const std::unique_ptr<IMC::Message>& message :
         app.takeReplyBytes(stream.data() + fed, length))
      app.processMessage(message.get());
    fed += length;
    read = 1 + stream[fed - 1] % 131;
  }
  return 0;
}
