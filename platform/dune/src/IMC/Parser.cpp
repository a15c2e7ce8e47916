#include "dune/IMC/Parser.h"

#include <algorithm>
#include <cstring>

#include "Frame.h"
#include "dune/IMC/CRC16.h"

namespace DUNE {
namespace IMC {
namespace {

// Bytes appended per round of scanning, so a large block never swells the kept bytes.
constexpr size_t c_feed_chunk = 4096;
// Dropped bytes at the front are removed once they are this many (or half the kept bytes).
constexpr size_t c_compact_at = 4096;

}  // namespace

void Parser::parse(const uint8_t* data, size_t length,
                   std::vector<std::unique_ptr<Message>>& messages) {
  if (data != nullptr) feed(data, length);
  for (auto& message : m_ready) messages.push_back(std::move(message));
  m_ready.clear();
}

void Parser::feed(const uint8_t* data, size_t length) {
  while (length > 0) {
    const size_t chunk = std::min(length, c_feed_chunk);
    m_bytes.insert(m_bytes.end(), data, data + chunk);
    const size_t known = m_block_crc.size();
    const size_t blocks = m_bytes.size() / c_crc16_block + 1 - known;
    m_block_crc.resize(known + blocks);
    computeCrc16Blocks(m_bytes.data() + (known - 1) * c_crc16_block, blocks, m_block_crc[known - 1],
                       &m_block_crc[known]);
    data += chunk;
    length -= chunk;
    while (resolveWaiting() || scan()) {
    }
    dropUnreachable();
  }
}

// From the CRC before the block that holds `position`, and the bytes of that block before it.
uint16_t Parser::runningCrcBefore(uint64_t position) const {
  const size_t offset = size_t(position - m_base);
  const size_t block = offset / c_crc16_block;
  return computeCrc16(m_bytes.data() + block * c_crc16_block, offset % c_crc16_block,
                      m_block_crc[block]);
}

// From the running CRC, without walking the packet's bytes: false syncs with long announced
// sizes overlap, and checking each byte by byte would cost the square of the stream.
bool Parser::checksumOk(const Candidate& candidate) const {
  const uint64_t covered_end = candidate.end - Packet::c_footer_size;
  const uint16_t crc =
      crc16Between(runningCrcBefore(candidate.start), runningCrcBefore(covered_end),
                   size_t(covered_end - candidate.start));
  const uint8_t* start = at(candidate.start);
  return crc == Frame::readU16(at(covered_end), Frame::syncOrder(start));
}

// Checks the waiting candidates that have now arrived, earliest first, and takes the first
// valid one; the others checked before it are dropped.
bool Parser::resolveWaiting() {
  const uint64_t end = streamEnd();
  if (m_earliest_waiting_end > end) return false;
  std::unique_ptr<Message> message;
  Candidate winner{0, 0};
  size_t kept = 0;
  for (const Candidate& candidate : m_waiting) {
    if (!message && candidate.end <= end) {
      message = decode(candidate);
      winner = candidate;
      continue;
    }
    m_waiting[kept++] = candidate;
  }
  m_waiting.resize(kept);
  noteWaitingChanged();
  if (!message) return false;
  take(winner, std::move(message));
  return true;
}

// Every sync holds the byte 0xFE, so no sync starts before the one just ahead of the first 0xFE
// at or after `from` (nor, without one, before the last byte). Finds it at memory speed.
uint64_t Parser::nextPossibleSync(uint64_t from, uint64_t end) const {
  const void* found = std::memchr(at(from), 0xFE, size_t(end - from));
  if (found == nullptr) return end - 1;
  const uint64_t marker = from + uint64_t(static_cast<const uint8_t*>(found) - at(from));
  return std::max(from, marker - 1);
}

// Examines the positions not yet looked at; takes the first complete valid packet, or leaves
// incomplete candidates waiting.
bool Parser::scan() {
  const uint64_t end = streamEnd();
  while (m_scan + 1 < end) {
    const uint8_t* start = at(m_scan);
    const Frame::Order order = Frame::syncOrder(start);
    if (order == Frame::Order::None) {
      m_scan = nextPossibleSync(m_scan + 1, end);
      continue;
    }
    if (m_scan + Frame::c_size_known > end) return false;
    const Candidate candidate{m_scan, m_scan + Frame::announcedSize(start, order)};
    if (candidate.end <= end) {
      if (std::unique_ptr<Message> message = decode(candidate)) {
        take(candidate, std::move(message));
        return true;
      }
      ++m_scan;
      continue;
    }
    if (m_waiting.size() >= c_max_waiting) return false;
    m_waiting.push_back(candidate);
    noteWaitingChanged();
    ++m_scan;
  }
  return false;
}

// The message of a complete candidate, or null when its checksum is bad or (counted) it does not
// decode.
std::unique_ptr<Message> Parser::decode(const Candidate& candidate) {
  if (!checksumOk(candidate)) return nullptr;
  DecodeResult result =
      Frame::decode(at(candidate.start), size_t(candidate.end - candidate.start), false);
  if (result.message) return std::move(result.message);
  if (result.error == DecodeError::UnknownId)
    ++m_unknown;
  else
    ++m_invalid;
  return nullptr;
}

// Takes a decoded packet; the bytes before it were garbage, and candidates that start before
// its end are gone.
void Parser::take(const Candidate& candidate, std::unique_ptr<Message> message) {
  if (candidate.start > m_accounted) m_skipped += candidate.start - m_accounted;
  m_accounted = candidate.end;
  m_ready.push_back(std::move(message));
  m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Candidate& c) { return c.start < candidate.end; }),
                  m_waiting.end());
  noteWaitingChanged();
  m_scan = std::max(m_scan, candidate.end);
}

// Bytes before the first waiting candidate and the scan position can start no packet: count
// them skipped and release them.
void Parser::dropUnreachable() {
  uint64_t live = m_scan;
  if (!m_waiting.empty()) live = std::min(live, m_waiting.front().start);
  if (live > m_accounted) {
    m_skipped += live - m_accounted;
    m_accounted = live;
  }
  // Whole blocks only, so the kept bytes start where a block CRC is known.
  const size_t dead_blocks = size_t(live - m_base) / c_crc16_block;
  const size_t dead = dead_blocks * c_crc16_block;
  if (dead == 0) return;
  if (dead >= c_compact_at || dead * 2 >= m_bytes.size()) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(dead));
    m_block_crc.erase(m_block_crc.begin(),
                      m_block_crc.begin() + static_cast<std::ptrdiff_t>(dead_blocks));
    m_base += dead;
  }
}

void Parser::noteWaitingChanged() {
  m_earliest_waiting_end = UINT64_MAX;
  for (const Candidate& candidate : m_waiting)
    m_earliest_waiting_end = std::min(m_earliest_waiting_end, candidate.end);
}

}  // namespace IMC
}  // namespace DUNE
