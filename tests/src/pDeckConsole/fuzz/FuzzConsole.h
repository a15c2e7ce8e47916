// Shared pieces of the console's fuzz targets: /dev/null to print into, one console for the whole
// run printing there, and packets with a correct frame around fuzz bytes, so that decoding
// reaches the payloads of the kinds the console prints.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "DeckConsole.h"

namespace deckfuzz {

inline std::FILE* sink() {
  static std::FILE* const file = std::fopen("/dev/null", "w");
  return file;
}

inline DeckConsole& console() {
  static DeckConsole app(deckconsole::Output{sink(), sink()});
  return app;
}

// A packet of the kind `selector` picks among the seven printed kinds (or any identifier when
// it is large), whose payload is `payload`; header and checksum are correct.
inline std::vector<uint8_t> framed(uint8_t selector, const uint8_t* payload, size_t length) {
  static const uint16_t kinds[] = {IMC::Announce::c_id,         IMC::PlanDB::c_id,
                                   IMC::PlanControlState::c_id, IMC::MsgList::c_id,
                                   IMC::EstimatedState::c_id,   IMC::VehicleState::c_id,
                                   IMC::LogBookControl::c_id};
  const uint16_t id = selector < 250 ? kinds[selector % 7] : uint16_t(selector * 3);
  length = std::min<size_t>(length, IMC::Packet::c_max_payload);
  std::vector<uint8_t> packet(IMC::Packet::c_header_size + length, 0);
  packet[0] = 0x54;
  packet[1] = 0xFE;
  packet[2] = uint8_t(id);
  packet[3] = uint8_t(id >> 8);
  packet[4] = uint8_t(length);
  packet[5] = uint8_t(length >> 8);
  std::copy(payload, payload + length, packet.begin() + IMC::Packet::c_header_size);
  const uint16_t crc = IMC::computeCrc16(packet.data(), packet.size());
  packet.push_back(uint8_t(crc));
  packet.push_back(uint8_t(crc >> 8));
  return packet;
}

}  // namespace deckfuzz
