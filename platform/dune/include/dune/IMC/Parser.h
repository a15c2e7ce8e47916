// Reassembles IMC packets from a byte stream fed in blocks, keeping a partial packet between
// feeds. Each complete valid packet yields its message once, in stream order.
//
// Resynchronisation: every sync (either byte order) is a candidate packet start. A candidate
// whose announced packet has fully arrived is checked at once: with a good checksum it is
// taken, otherwise the scan goes on at the next byte. While a candidate is still
// waiting for its bytes, the scan looks ahead, so a false sync with a bogus size cannot hold
// back or swallow the valid packets behind it: the first valid packet found wins and the bytes
// before it are dropped as garbage. A candidate with a good checksum whose message (or a nested
// one) is unknown, or whose payload does not decode, is counted and then treated as a false
// sync: the scan goes on at its next byte, so a valid packet inside it is still found (a chance
// checksum match on garbage cannot swallow up to 64 KiB of the stream).
//
// Bounds: no candidate spans more than Packet::c_max_size bytes, so the kept bytes stay below
// about twice that; at most c_max_waiting candidates wait at once (more only delay the scan).
// Checksums come from a running CRC of the stream, kept at every c_crc16_block-th byte, so
// overlapping candidates cost no rescans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "dune/IMC/Message.h"

namespace DUNE {
namespace IMC {

class Parser {
 public:
  static constexpr size_t c_max_waiting = 256;

  // Feeds a block; appends every message it completes to `messages`, in stream order.
  void parse(const uint8_t* data, size_t length, std::vector<std::unique_ptr<Message>>& messages);

  // Forgets the partial packet, waiting messages and counts.
  void reset() { *this = Parser(); }

  // Candidates with a good checksum whose message, or one nested in it, is unknown.
  uint64_t getUnknownCount() const { return m_unknown; }
  // Candidates with a good checksum whose payload did not decode (overrun, wrong nested type...).
  uint64_t getInvalidCount() const { return m_invalid; }
  // Bytes dropped while resynchronising.
  uint64_t getSkippedBytes() const { return m_skipped; }
  // Bytes kept for packets not yet complete.
  size_t getBufferedSize() const { return m_bytes.size(); }

 private:
  // A candidate packet: absolute stream positions of its first byte and of the byte after it.
  struct Candidate {
    uint64_t start;
    uint64_t end;
  };

  void feed(const uint8_t* data, size_t length);
  bool resolveWaiting();
  bool scan();
  uint64_t nextPossibleSync(uint64_t from, uint64_t end) const;
  std::unique_ptr<Message> decode(const Candidate& candidate);
  void take(const Candidate& candidate, std::unique_ptr<Message> message);
  void dropUnreachable();
  bool checksumOk(const Candidate& candidate) const;
  const uint8_t* at(uint64_t position) const { return m_bytes.data() + (position - m_base); }
  uint64_t streamEnd() const { return m_base + m_bytes.size(); }
  uint16_t runningCrcBefore(uint64_t position) const;
  void noteWaitingChanged();

  std::vector<uint8_t> m_bytes;  // stream bytes from position m_base on
  // CRC of the stream before the positions m_base, m_base + c_crc16_block, ... up to the last
  // whole block kept.
  std::vector<uint16_t> m_block_crc = {0};
  uint64_t m_base = 0;               // stream position of m_bytes[0], a multiple of c_crc16_block
  uint64_t m_scan = 0;               // next position to examine as a packet start
  uint64_t m_accounted = 0;          // bytes before this position are taken or counted skipped
  std::vector<Candidate> m_waiting;  // incomplete candidates, by start; all before m_scan
  uint64_t m_earliest_waiting_end = UINT64_MAX;
  std::deque<std::unique_ptr<Message>> m_ready;  // decoded, not yet handed out

  uint64_t m_unknown = 0;
  uint64_t m_invalid = 0;
  uint64_t m_skipped = 0;
};

}  // namespace IMC
}  // namespace DUNE
