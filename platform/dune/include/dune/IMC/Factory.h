// Makes a new, zeroed message from its identifier, and names the identifiers it knows.
#pragma once

#include <cstdint>
#include <vector>

#include "dune/IMC/Message.h"

namespace DUNE {
namespace IMC {

class Factory {
 public:
  // A new message owned by the caller, or null when the identifier is not known.
  static Message* produce(uint16_t id);
  // The abbreviation of a known identifier, or null.
  static const char* getAbbrevFromId(uint16_t id);
  // Every known identifier, ascending.
  static std::vector<uint16_t> getIds();
};

}  // namespace IMC
}  // namespace DUNE
