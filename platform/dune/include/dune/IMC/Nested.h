// Decoding of a message nested in another (an inline message or a message-list element):
// a u16 identifier, then that message's payload.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "dune/IMC/Message.h"

namespace DUNE {
namespace IMC {
namespace Codec {

// Identifier a nested field of element type T must carry; c_null_id when any message fits.
template <typename T>
constexpr uint16_t requiredId() {
  if constexpr (std::is_same<T, Message>::value)
    return c_null_id;
  else
    return T::c_id;
}

// Abbreviation of the message type a nested field of element type T is bound to; null for any.
template <typename T>
const char* requiredName() {
  if constexpr (std::is_same<T, Message>::value)
    return nullptr;
  else
    return T::c_name;
}

// Reads one nested message into *out. The identifier c_null_id yields no message when
// `allow_null`, else fails. Unknown identifiers, a type other than `required_id` (unless that is
// c_null_id) and nesting deeper than c_max_nesting fail with their text in the reader.
bool readNested(FieldReader& reader, uint16_t required_id, bool allow_null,
                std::unique_ptr<Message>* out);

// Describes a nested message that cannot be carried (see Message::findOversizeField).
bool nestedOversize(const Message& nested, const char* message, const char* field,
                    std::string* description);

}  // namespace Codec
}  // namespace IMC
}  // namespace DUNE
