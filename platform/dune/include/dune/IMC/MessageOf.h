// MessageOf<Derived> implements a message's virtual operations from its field list, which
// IMC_MESSAGE declares: each message class is one IMC_MESSAGE line plus its enumerations
// (Definitions.h).
//
//   #define IMC_HEARTBEAT_FIELDS(F)
//   #define IMC_ENTITYPARAMETER_FIELDS(F) F(std::string, name) F(std::string, value)
//   class EntityParameter : public MessageOf<EntityParameter> {
//     IMC_MESSAGE(EntityParameter, 801, IMC_ENTITYPARAMETER_FIELDS)
//   };
//
// The field list F(type, name) gives each member in wire order; every member starts at zero or
// empty. visitFields(self, visitor) calls visitor("name", self.name) for each field in order.
#pragma once

#include <string>
#include <vector>

#include "dune/IMC/InlineMessage.h"
#include "dune/IMC/Message.h"
#include "dune/IMC/MessageList.h"

#define IMC_DECLARE_FIELD(type, name) type name{};
#define IMC_VISIT_FIELD(type, name) visitor(#name, self.name);

#define IMC_MESSAGE(Class, Id, FIELDS)                    \
 public:                                                  \
  static constexpr uint16_t c_id = Id;                    \
  static constexpr const char* c_name = #Class;           \
  FIELDS(IMC_DECLARE_FIELD)                               \
  template <typename Self, typename Visitor>              \
  static void visitFields(Self& self, Visitor& visitor) { \
    (void)self;                                           \
    (void)visitor;                                        \
    FIELDS(IMC_VISIT_FIELD)                               \
  }

namespace DUNE {
namespace IMC {

namespace FieldVisitors {

struct Size {
  size_t total = 0;
  template <typename T>
  void operator()(const char*, const T& value) {
    total += Codec::size(value);
  }
};

struct Write {
  uint8_t* out;
  template <typename T>
  void operator()(const char*, const T& value) {
    out = Codec::write(out, value);
  }
};

struct Read {
  FieldReader& reader;
  const char* message;
  template <typename T>
  void operator()(const char* name, T& value) {
    if (!reader.ok()) return;
    reader.setContext(message, name);
    Codec::read(reader, value);
  }
};

struct List {
  std::vector<FieldInfo>& fields;
  template <typename T>
  void operator()(const char* name, const T& value) {
    fields.push_back(FieldInfo{name, Codec::typeName(value), Codec::elementName(value)});
  }
};

struct Oversize {
  const char* message;
  std::string* description;
  bool found = false;
  template <typename T>
  void operator()(const char* name, const T& value) {
    if (!found) found = Codec::oversize(value, message, name, description);
  }
};

}  // namespace FieldVisitors

template <typename Derived>
class MessageOf : public Message {
 public:
  uint16_t getId() const override { return Derived::c_id; }
  const char* getName() const override { return Derived::c_name; }
  Message* clone() const override { return new Derived(derived()); }

  size_t getPayloadSerializationSize() const override {
    FieldVisitors::Size visitor;
    Derived::visitFields(derived(), visitor);
    return visitor.total;
  }

  uint8_t* serializeFields(uint8_t* out) const override {
    FieldVisitors::Write visitor{out};
    Derived::visitFields(derived(), visitor);
    return visitor.out;
  }

  bool deserializeFields(FieldReader& reader) override {
    FieldVisitors::Read visitor{reader, Derived::c_name};
    Derived::visitFields(static_cast<Derived&>(*this), visitor);
    return reader.ok();
  }

  void listFields(std::vector<FieldInfo>& fields) const override {
    FieldVisitors::List visitor{fields};
    Derived::visitFields(derived(), visitor);
  }

  bool findOversizeField(std::string* description) const override {
    FieldVisitors::Oversize visitor{Derived::c_name, description};
    Derived::visitFields(derived(), visitor);
    return visitor.found;
  }

 private:
  const Derived& derived() const { return static_cast<const Derived&>(*this); }
};

}  // namespace IMC
}  // namespace DUNE
