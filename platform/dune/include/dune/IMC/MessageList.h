// A field holding an ordered list of nested messages of type T (any message when T is Message).
// Iteration and indexing give pointers to the elements; copies are deep; the list owns them.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dune/IMC/Nested.h"

namespace DUNE {
namespace IMC {

template <typename T = Message>
class MessageList {
  using Storage = std::vector<std::unique_ptr<T>>;

  // Walks the storage, handing out element pointers (P is T* or const T*).
  template <typename Base, typename P>
  class PointerIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = P;
    using difference_type = std::ptrdiff_t;
    using pointer = const P*;
    using reference = P;

    explicit PointerIterator(Base position) : m_position(position) {}
    P operator*() const { return m_position->get(); }
    PointerIterator& operator++() {
      ++m_position;
      return *this;
    }
    PointerIterator operator++(int) {
      PointerIterator before = *this;
      ++m_position;
      return before;
    }
    bool operator==(const PointerIterator& other) const { return m_position == other.m_position; }
    bool operator!=(const PointerIterator& other) const { return m_position != other.m_position; }

   private:
    Base m_position;
  };

 public:
  using iterator = PointerIterator<typename Storage::iterator, T*>;
  using const_iterator = PointerIterator<typename Storage::const_iterator, const T*>;

  MessageList() = default;
  MessageList(const MessageList& other) { *this = other; }
  MessageList& operator=(const MessageList& other) {
    if (this == &other) return *this;
    m_items.clear();
    m_items.reserve(other.m_items.size());
    for (const auto& item : other.m_items) push_back(*item);
    return *this;
  }
  MessageList(MessageList&&) noexcept = default;
  MessageList& operator=(MessageList&&) noexcept = default;

  // Appends a copy of `message`.
  void push_back(const T& message) { m_items.emplace_back(static_cast<T*>(message.clone())); }
  // Appends `message`, taken over (null is ignored).
  void push_back(std::unique_ptr<T> message) {
    if (message) m_items.push_back(std::move(message));
  }

  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  void clear() { m_items.clear(); }
  void reserve(size_t count) { m_items.reserve(count); }

  // The element at `index`, or null when the index is out of range.
  T* operator[](size_t index) { return index < m_items.size() ? m_items[index].get() : nullptr; }
  const T* operator[](size_t index) const {
    return index < m_items.size() ? m_items[index].get() : nullptr;
  }

  iterator begin() { return iterator(m_items.begin()); }
  iterator end() { return iterator(m_items.end()); }
  const_iterator begin() const { return const_iterator(m_items.begin()); }
  const_iterator end() const { return const_iterator(m_items.end()); }

 private:
  Storage m_items;
};

namespace Codec {

template <typename T>
size_t size(const MessageList<T>& list) {
  size_t total = 2;
  for (const T* item : list) total += 2 + item->getPayloadSerializationSize();
  return total;
}

template <typename T>
uint8_t* write(uint8_t* out, const MessageList<T>& list) {
  out = write(out, static_cast<uint16_t>(list.size()));
  for (const T* item : list) {
    out = write(out, item->getId());
    out = item->serializeFields(out);
  }
  return out;
}

template <typename T>
void read(FieldReader& reader, MessageList<T>& list) {
  list.clear();
  uint16_t count = 0;
  if (!reader.readNumber(count)) return;
  // Each element takes at least its u16 identifier: refuse counts the payload cannot hold
  // before allocating anything for them.
  if (size_t(count) * 2 > reader.remaining()) {
    reader.fail(DecodeError::PayloadOverrun, "payload overrun in " + reader.context() + ": " +
                                                 std::to_string(count) + " messages in " +
                                                 std::to_string(reader.remaining()) + " bytes");
    return;
  }
  list.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    std::unique_ptr<Message> nested;
    if (!readNested(reader, requiredId<T>(), false, &nested)) return;
    list.push_back(std::unique_ptr<T>(static_cast<T*>(nested.release())));
  }
}

template <typename T>
const char* typeName(const MessageList<T>&) {
  return "message-list";
}

template <typename T>
const char* elementName(const MessageList<T>&) {
  return requiredName<T>();
}

template <typename T>
bool oversize(const MessageList<T>& list, const char* message, const char* name,
              std::string* description) {
  if (list.size() > c_max_u16) {
    if (description)
      *description = std::string(message) + "." + name + " is a list of " +
                     std::to_string(list.size()) + " messages (at most " +
                     std::to_string(c_max_u16) + ")";
    return true;
  }
  for (const T* item : list)
    if (nestedOversize(*item, message, name, description)) return true;
  return false;
}

}  // namespace Codec
}  // namespace IMC
}  // namespace DUNE
