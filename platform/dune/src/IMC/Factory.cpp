/*
 * Maps IMC message identifiers to their abbreviations and constructors. All of these come from one
 * table built out of the message list, and each lookup scans that table linearly.
 */
#include "dune/IMC/Factory.h"

#include <algorithm>

#include "dune/IMC/Definitions.h"

namespace DUNE {
namespace IMC {
namespace {

struct Entry {
  uint16_t id;
  const char* abbrev;
  Message* (*create)();
};

// Each table entry points at an instance of this, which returns a new heap object that the caller
// owns.
template <typename T>
Message* create() {
  return new T();
}

#define IMC_FACTORY_ENTRY(Class) Entry{Class::c_id, Class::c_name, &create<Class>},
const Entry c_entries[] = {IMC_MESSAGE_LIST(IMC_FACTORY_ENTRY)};
#undef IMC_FACTORY_ENTRY

const Entry* findId(uint16_t id) {
  for (const Entry& entry : c_entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

}  // namespace

Message* Factory::produce(uint16_t id) {
  const Entry* entry = findId(id);
  return entry ? entry->create() : nullptr;
}

const char* Factory::getAbbrevFromId(uint16_t id) {
  const Entry* entry = findId(id);
  return entry ? entry->abbrev : nullptr;
}

// Every identifier in the table, sorted ascending.
std::vector<uint16_t> Factory::getIds() {
  std::vector<uint16_t> ids;
  for (const Entry& entry : c_entries) ids.push_back(entry.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace IMC
}  // namespace DUNE
