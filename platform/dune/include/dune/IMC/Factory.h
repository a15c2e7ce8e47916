// Makes a new, zeroed message from its identifier or its abbreviation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dune/IMC/Message.h"

namespace DUNE {
namespace IMC {

class Factory {
 public:
  // A new message owned by the caller, or null when the identifier is not known.
  static Message* produce(uint16_t id);
  static Message* produce(const std::string& abbrev);
  // The abbreviation of a known identifier, or null.
  static const char* getAbbrevFromId(uint16_t id);
  // The identifier of a known abbreviation, or c_null_id.
  static uint16_t getIdFromAbbrev(const std::string& abbrev);
  // Every known identifier, ascending.
  static std::vector<uint16_t> getIds();
};

}  // namespace IMC
}  // namespace DUNE
