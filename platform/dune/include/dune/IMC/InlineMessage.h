// A field holding at most one nested message of type T (any message when T is Message).
// Copies are deep; the field owns its message.
#pragma once

#include <memory>

#include "dune/IMC/Nested.h"

namespace DUNE {
namespace IMC {

template <typename T = Message>
class InlineMessage {
 public:
  InlineMessage() = default;
  InlineMessage(const InlineMessage& other) { *this = other; }
  InlineMessage& operator=(const InlineMessage& other) {
    if (this != &other) m_message.reset(other.m_message ? copyOf(*other.m_message) : nullptr);
    return *this;
  }
  InlineMessage(InlineMessage&&) noexcept = default;
  InlineMessage& operator=(InlineMessage&&) noexcept = default;

  // Holds a copy of `message`.
  void set(const T& message) { m_message.reset(copyOf(message)); }
  // Takes `message` over (null clears).
  void set(std::unique_ptr<T> message) { m_message = std::move(message); }
  void clear() { m_message.reset(); }

  bool isNull() const { return m_message == nullptr; }
  // The held message, or null when there is none.
  T* get() { return m_message.get(); }
  const T* get() const { return m_message.get(); }

 private:
  static T* copyOf(const T& message) { return static_cast<T*>(message.clone()); }

  std::unique_ptr<T> m_message;
};

namespace Codec {

template <typename T>
size_t size(const InlineMessage<T>& field) {
  return 2 + (field.isNull() ? 0 : field.get()->getPayloadSerializationSize());
}

template <typename T>
uint8_t* write(uint8_t* out, const InlineMessage<T>& field) {
  if (field.isNull()) return write(out, c_null_id);
  out = write(out, field.get()->getId());
  return field.get()->serializeFields(out);
}

template <typename T>
void read(FieldReader& reader, InlineMessage<T>& field) {
  field.clear();
  std::unique_ptr<Message> nested;
  if (readNested(reader, requiredId<T>(), true, &nested))
    field.set(std::unique_ptr<T>(static_cast<T*>(nested.release())));
}

template <typename T>
const char* typeName(const InlineMessage<T>&) {
  return "message";
}

template <typename T>
const char* elementName(const InlineMessage<T>&) {
  return requiredName<T>();
}

template <typename T>
bool oversize(const InlineMessage<T>& field, const char* message, const char* name,
              std::string* description) {
  return !field.isNull() && nestedOversize(*field.get(), message, name, description);
}

}  // namespace Codec
}  // namespace IMC
}  // namespace DUNE
