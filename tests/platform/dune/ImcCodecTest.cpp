// Message classes, packet serialisation and deserialisation: CRC, golden bytes, round trips of
// every message, decoding failures and the refusal of lengths a u16 cannot count.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ImcSamples.h"
#include "dune/DUNE.h"

using imctest::bytesOf;
using imctest::frame;
using imctest::putU16;
using imctest::textField;

namespace {

// True when every field holds its zero or empty value.
struct AllDefault {
  // Stays true only while every field visited equals its default: a value-initialised T for plain
  // fields, an empty string, a null inline message or an empty list.
  bool ok = true;
  template <typename T>
  void operator()(const char*, const T& value) {
    if (value != T{}) ok = false;
  }
  void operator()(const char*, const std::string& value) { ok = ok && value.empty(); }
  template <typename T>
  void operator()(const char*, const IMC::InlineMessage<T>& value) {
    ok = ok && value.isNull();
  }
  template <typename T>
  void operator()(const char*, const IMC::MessageList<T>& value) {
    ok = ok && value.empty();
  }
};

// True when no field holds its zero or empty value.
struct NoneDefault {
  // Collects the names of fields still at their default, so an empty vector means every field was
  // set; a string field falls to the generic overload and counts when it is "".
  std::vector<std::string> defaults;
  template <typename T>
  void operator()(const char* name, const T& value) {
    if (value == T{}) defaults.push_back(name);
  }
  template <typename T>
  void operator()(const char* name, const IMC::InlineMessage<T>& value) {
    if (value.isNull()) defaults.push_back(name);
  }
  template <typename T>
  void operator()(const char* name, const IMC::MessageList<T>& value) {
    if (value.empty()) defaults.push_back(name);
  }
};

}  // namespace

// 0xBB3D is the standard check value of CRC-16/ARC for "123456789". No bytes with the default
// start give 0. The third argument is a starting CRC, so a CRC over 4 bytes fed into the next 5
// equals one pass over all 9.
TEST(ImcCrc16, CheckValueOfTheArcVariant) {
  const std::string text = "123456789";
  EXPECT_EQ(IMC::computeCrc16(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xBB3D);
  EXPECT_EQ(IMC::computeCrc16(nullptr, 0), 0x0000);
  // Continuing from a partial CRC gives the same result as one pass.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(IMC::computeCrc16(bytes + 4, 5, IMC::computeCrc16(bytes, 4)), 0xBB3D);
}

// running[i] is the CRC of the first i bytes, starting from 0x1D0F, and computeCrc16Prefixes fills
// running[1..n]. crc16Between must give the CRC of any stretch, started from zero, from only the
// running values at its two ends and its length, without reading the bytes again. The lengths
// reach from 0 to nearly the whole stream.
TEST(ImcCrc16, StretchOfAStreamFromItsRunningCrc) {
  std::mt19937 random(5);
  std::vector<uint8_t> stream(200000);
  for (auto& byte : stream) byte = uint8_t(random());
  std::vector<uint16_t> running(stream.size() + 1, 0);
  running[0] = 0x1D0F;  // any state the stream happened to start from
  IMC::computeCrc16Prefixes(stream.data(), stream.size(), running[0], &running[1]);
  EXPECT_EQ(running[stream.size()], IMC::computeCrc16(stream.data(), stream.size(), 0x1D0F));
  for (size_t length :
       {size_t(0), size_t(1), size_t(20), size_t(255), size_t(256), size_t(4118), size_t(65535),
        size_t(65557), size_t(65791), size_t(65792), size_t(199000)}) {
    // The start is drawn so that start + length never passes the end of the stream.
    const size_t start = random() % (stream.size() - length + 1);
    EXPECT_EQ(IMC::crc16Between(running[start], running[start + length], length),
              IMC::computeCrc16(stream.data() + start, length))
        << "length " << length;
  }
}

// For every start within one c_crc16_block and every length up to five blocks, computeCrc16 seeded
// with running[start] must equal running[start + length]. computeCrc16Blocks must write, after
// each whole block, the same value the byte-wise CRC has at that block's end.
TEST(ImcCrc16, WholeBlocksAndTheirRemaindersAgreeWithTheByteWiseCrc) {
  // The block-wise paths against the byte-wise running CRC, at every start within a block and
  // every length around a few blocks.
  std::mt19937 random(9);
  std::vector<uint8_t> stream(256);
  for (auto& byte : stream) byte = uint8_t(random());
  // Every entry starts at 0xA5C3, but only running[0] serves as the seed; the prefix call
  // overwrites the rest.
  std::vector<uint16_t> running(stream.size() + 1, 0xA5C3);
  IMC::computeCrc16Prefixes(stream.data(), stream.size(), running[0], &running[1]);
  for (size_t start = 0; start < IMC::c_crc16_block; ++start) {
    for (size_t length = 0; length <= 5 * IMC::c_crc16_block; ++length) {
      ASSERT_EQ(IMC::computeCrc16(stream.data() + start, length, running[start]),
                running[start + length])
          << "start " << start << ", length " << length;
    }
    std::vector<uint16_t> blocks(20);
    IMC::computeCrc16Blocks(stream.data() + start, blocks.size(), running[start], blocks.data());
    for (size_t i = 0; i < blocks.size(); ++i)
      ASSERT_EQ(blocks[i], running[start + (i + 1) * IMC::c_crc16_block]) << "block " << i;
  }
}

// The macro expands once for each class in IMC_MESSAGE_LIST. Each message is default-constructed
// and its fields visited with AllDefault. The header must also be clear: time stamp 0, and
// addresses and entities zero, since a bitwise or is zero only when both sides are.
TEST(ImcMessages, DefaultConstructedToZeroAndEmpty){
#define IMCTEST_CHECK_DEFAULT(Class)                                                    \
  {                                                                                     \
    IMC::Class message;                                                                 \
    AllDefault check;                                                                   \
    IMC::Class::visitFields(message, check);                                            \
    EXPECT_TRUE(check.ok) << #Class;                                                    \
    EXPECT_EQ(message.getTimeStamp(), 0.0) << #Class;                                   \
    EXPECT_EQ(message.getSource() | message.getDestination(), 0) << #Class;             \
    EXPECT_EQ(message.getSourceEntity() | message.getDestinationEntity(), 0) << #Class; \
  }
    IMC_MESSAGE_LIST(IMCTEST_CHECK_DEFAULT)
#undef IMCTEST_CHECK_DEFAULT
}

// The table must equal Factory::getIds exactly, order included. For each id, produce must return
// an instance whose id and name agree with the abbreviation lookup. An unknown id gives nullptr
// from both produce and getAbbrevFromId.
TEST(ImcMessages, IdentityAndFactory) {
  struct Expected {
    uint16_t id;
    const char* name;
  };
  const Expected expected[] = {
      {20, "MsgList"},           {103, "LogBookEntry"},       {104, "LogBookControl"},
      {150, "Heartbeat"},        {151, "Announce"},           {305, "RemoteActions"},
      {350, "EstimatedState"},   {500, "VehicleState"},       {501, "VehicleCommand"},
      {556, "PlanDB"},           {557, "PlanDBState"},        {558, "PlanDBInformation"},
      {559, "PlanControl"},      {560, "PlanControlState"},   {801, "EntityParameter"},
      {802, "EntityParameters"}, {804, "SetEntityParameters"}};
  std::vector<uint16_t> ids;
  for (const Expected& entry : expected) {
    ids.push_back(entry.id);
    // produce hands back a raw pointer that the caller owns, so the unique_ptr frees it.
    std::unique_ptr<IMC::Message> by_id(IMC::Factory::produce(entry.id));
    ASSERT_NE(by_id, nullptr) << entry.name;
    EXPECT_EQ(by_id->getId(), entry.id);
    EXPECT_STREQ(by_id->getName(), entry.name);
    EXPECT_STREQ(IMC::Factory::getAbbrevFromId(entry.id), entry.name);
  }
  EXPECT_EQ(IMC::Factory::getIds(), ids);
  EXPECT_EQ(IMC::Factory::produce(uint16_t(999)), nullptr);
  EXPECT_EQ(IMC::Factory::getAbbrevFromId(65535), nullptr);
}

// Setters and getters carry the full header range: 0x1234 needs both bytes of a 16-bit address,
// and 255 is the largest 8-bit entity. setTimeStamp returns the time it stored, with or without an
// argument.
TEST(ImcMessages, HeaderAccessorsCloneAndSize) {
  IMC::PlanDB plan;
  plan.type = IMC::PlanDB::DBT_REQUEST;
  plan.op = IMC::PlanDB::DBOP_GET_STATE;
  plan.plan_id = "Test";
  plan.setSource(20);
  plan.setSourceEntity(62);
  plan.setDestination(0x1234);
  plan.setDestinationEntity(255);
  EXPECT_EQ(plan.getSource(), 20);
  EXPECT_EQ(plan.getSourceEntity(), 62);
  EXPECT_EQ(plan.getDestination(), 0x1234);
  EXPECT_EQ(plan.getDestinationEntity(), 255);

  EXPECT_EQ(plan.setTimeStamp(12.5), 12.5);
  EXPECT_EQ(plan.getTimeStamp(), 12.5);
  const double now = plan.setTimeStamp();
  EXPECT_EQ(plan.getTimeStamp(), now);
  EXPECT_GT(now, 1.6e9);  // seconds since the epoch, not since boot

  // Header 20 + type 1 + op 1 + request_id 2 + plan_id 2+4 + arg 2 + info 2 + footer 2.
  EXPECT_EQ(plan.getPayloadSerializationSize(), 14u);
  // 36 is the 20 header bytes, the 14 payload bytes and the 2 footer bytes, and bytesOf must
  // produce exactly that many.
  EXPECT_EQ(plan.getSerializationSize(), 36u);
  EXPECT_EQ(bytesOf(plan).size(), plan.getSerializationSize());

  // clone makes an independent copy: it compares equal at first, and changing its plan_id leaves
  // the original's "Test".
  std::unique_ptr<IMC::Message> copy(plan.clone());
  EXPECT_TRUE(*copy == plan);
  static_cast<IMC::PlanDB&>(*copy).plan_id = "Other";
  EXPECT_FALSE(*copy == plan);
  EXPECT_EQ(plan.plan_id, "Test");
}

// InlineMessage keeps its own copy. Changes to the source after set are not seen, copying the
// holder copies the message inside, and clear makes it null again. The form without an argument
// accepts a message of any type.
TEST(ImcMessages, InlineMessageHoldsOneDeepCopy) {
  IMC::InlineMessage<IMC::LogBookEntry> field;
  EXPECT_TRUE(field.isNull());
  EXPECT_EQ(field.get(), nullptr);

  IMC::LogBookEntry entry;
  entry.context = "LIST";
  field.set(entry);
  entry.context = "changed after set";
  ASSERT_FALSE(field.isNull());
  EXPECT_EQ(field.get()->context, "LIST");

  IMC::InlineMessage<IMC::LogBookEntry> copy = field;
  copy.get()->context = "copy";
  EXPECT_EQ(field.get()->context, "LIST");

  field.clear();
  EXPECT_TRUE(field.isNull());

  IMC::InlineMessage<> any;
  any.set(IMC::Heartbeat());
  ASSERT_FALSE(any.isNull());
  EXPECT_EQ(any.get()->getId(), IMC::Heartbeat::c_id);
}

// push_back stores copies, so changing parameter later leaves the list alone. Iteration yields
// element pointers in insertion order, and an index past the end gives nullptr. Copying the list
// copies its elements, so clearing the original leaves the copy's three. A list can sit inside a
// message that itself goes into a MsgList, which accepts mixed types.
TEST(ImcMessages, MessageListCopiesIteratesAndIndexes) {
  IMC::MessageList<IMC::EntityParameter> list;
  EXPECT_TRUE(list.empty());
  IMC::EntityParameter parameter;
  for (const char* name : {"Voltage", "FuelLevel", "Temp"}) {
    parameter.name = name;
    list.push_back(parameter);
  }
  parameter.name = "changed after push_back";
  ASSERT_EQ(list.size(), 3u);

  std::vector<std::string> names;
  for (const IMC::EntityParameter* item : list) names.push_back(item->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Voltage", "FuelLevel", "Temp"}));
  EXPECT_EQ(list[2]->name, "Temp");
  EXPECT_EQ(list[3], nullptr);

  IMC::MessageList<IMC::EntityParameter> copy = list;
  copy[0]->name = "copy";
  EXPECT_EQ(list[0]->name, "Voltage");

  const IMC::MessageList<IMC::EntityParameter>& view = list;
  EXPECT_EQ(view[1]->name, "FuelLevel");
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(copy.size(), 3u);

  IMC::MsgList telemetry;
  IMC::EntityParameters battery;
  battery.name = "Battery";
  battery.params = copy;
  telemetry.msgs.push_back(battery);
  telemetry.msgs.push_back(IMC::Heartbeat());
  ASSERT_EQ(telemetry.msgs.size(), 2u);
  EXPECT_EQ(telemetry.msgs[0]->getId(), IMC::EntityParameters::c_id);
  EXPECT_EQ(static_cast<const IMC::EntityParameters*>(telemetry.msgs[0])->params.size(), 3u);
}

// For each sample with every field filled, the encoded size must match getSerializationSize.
// Decoding must succeed and match the header fields and the whole message, and encoding the
// decoded message must give the same bytes.
TEST(ImcPacket, EveryMessageRoundTripsWithEveryFieldSet) {
  for (const auto& original : imctest::allFilledMessages()) {
    SCOPED_TRACE(original->getName());
    NoneDefault filled;
    std::vector<IMC::FieldInfo> fields;
    original->listFields(fields);
    std::unique_ptr<IMC::Message> decoded;
    const std::vector<uint8_t> bytes = bytesOf(*original);
    ASSERT_EQ(bytes.size(), original->getSerializationSize());

    std::string error;
    decoded.reset(IMC::Packet::deserialize(bytes.data(), bytes.size(), &error));
    ASSERT_NE(decoded, nullptr) << error;
    EXPECT_EQ(decoded->getId(), original->getId());
    EXPECT_EQ(decoded->getTimeStamp(), original->getTimeStamp());
    EXPECT_EQ(decoded->getSource(), original->getSource());
    EXPECT_EQ(decoded->getSourceEntity(), original->getSourceEntity());
    EXPECT_EQ(decoded->getDestination(), original->getDestination());
    EXPECT_EQ(decoded->getDestinationEntity(), original->getDestinationEntity());
    EXPECT_TRUE(*decoded == *original);
    // Serialising the decoded message gives the same bytes again.
    EXPECT_EQ(bytesOf(*decoded), bytes);
  }
}

// The macro expands once for each message class. The streamed check.defaults[0] is evaluated only
// when the expectation fails, so an empty vector is never indexed.
TEST(ImcPacket, FilledSamplesSetEveryField){
// Guards the round trip above: a field left at zero there could hide a field that is lost.
#define IMCTEST_CHECK_FILLED(Class)                                             \
  {                                                                             \
    auto message = imctest::makeFilled<IMC::Class>(3);                          \
    NoneDefault check;                                                          \
    IMC::Class::visitFields(static_cast<const IMC::Class&>(*message), check);   \
    EXPECT_TRUE(check.defaults.empty()) << #Class << ": " << check.defaults[0]; \
  }
    IMC_MESSAGE_LIST(IMCTEST_CHECK_FILLED)
#undef IMCTEST_CHECK_FILLED
}

// The golden bytes are checked both ways: encoding the message must give exactly them, and
// decoding them must give an equal message.
TEST(ImcPacket, GoldenHeartbeat) {
  // sync 54 FE, id 150, size 0, time 1700000000.25 (0x41D954FC40100000), src 0x1234,
  // src_ent 0x56, dst 0x789A, dst_ent 0xBC, CRC-16/ARC of the 20 bytes before it.
  const std::vector<uint8_t> golden = {0x54, 0xFE, 0x96, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x10, 0x40, 0xFC, 0x54, 0xD9, 0x41, 0x34, 0x12,
                                       0x56, 0x9A, 0x78, 0xBC, 0x44, 0xD2};
  IMC::Heartbeat heartbeat;
  heartbeat.setTimeStamp(1700000000.25);
  heartbeat.setSource(0x1234);
  heartbeat.setSourceEntity(0x56);
  heartbeat.setDestination(0x789A);
  heartbeat.setDestinationEntity(0xBC);
  EXPECT_EQ(bytesOf(heartbeat), golden);

  std::unique_ptr<IMC::Message> decoded(IMC::Packet::deserialize(golden.data(), golden.size()));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(*decoded == heartbeat);
}

namespace {

// EntityParameters "Battery" holding EntityParameter "Temp" = "25.5", header time 1.5, src 20,
// src_ent 62, dst 0, dst_ent 255.
const std::vector<uint8_t> c_golden_battery = {
    0x54, 0xFE, 0x22, 0x03, 0x19, 0x00,                   // sync, id 802, payload 25
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,       // time stamp 1.5
    0x14, 0x00, 0x3E, 0x00, 0x00, 0xFF,                   // src, src_ent, dst, dst_ent
    0x07, 0x00, 'B',  'a',  't',  't',  'e',  'r',  'y',  // name
    0x01, 0x00,                                           // params: one message
    0x21, 0x03,                                           // id 801
    0x04, 0x00, 'T',  'e',  'm',  'p',                    // name
    0x04, 0x00, '2',  '5',  '.',  '5',                    // value
    0x92, 0x42};                                          // CRC

// The same packet from a big-endian sender: every multi-byte field swapped, the CRC too.
const std::vector<uint8_t> c_golden_battery_big_endian = {
    0xFE, 0x54, 0x03, 0x22, 0x00, 0x19, 0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14,
    0x3E, 0x00, 0x00, 0xFF, 0x00, 0x07, 'B',  'a',  't',  't',  'e',  'r',  'y',  0x00, 0x01, 0x03,
    0x21, 0x00, 0x04, 'T',  'e',  'm',  'p',  0x00, 0x04, '2',  '5',  '.',  '5',  0xBB, 0x62};

// Builds the message that c_golden_battery encodes, with one parameter in its list and the header
// values from the comment above the bytes.
IMC::EntityParameters goldenBattery() {
  IMC::EntityParameters battery;
  battery.name = "Battery";
  IMC::EntityParameter temp;
  temp.name = "Temp";
  temp.value = "25.5";
  battery.params.push_back(temp);
  battery.setTimeStamp(1.5);
  battery.setSource(20);
  battery.setSourceEntity(62);
  battery.setDestination(0);
  battery.setDestinationEntity(255);
  return battery;
}

}  // namespace

// The nested parameter must encode inside its parent's payload exactly as in the golden bytes, and
// come back equal when decoded.
TEST(ImcPacket, GoldenEntityParameterInEntityParameters) {
  const IMC::EntityParameters battery = goldenBattery();
  EXPECT_EQ(bytesOf(battery), c_golden_battery);
  std::unique_ptr<IMC::Message> decoded(
      IMC::Packet::deserialize(c_golden_battery.data(), c_golden_battery.size()));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(*decoded == battery);
}

// A packet whose multi-byte fields arrive swapped must decode to the same message as the
// little-endian one.
TEST(ImcPacket, ByteSwappedPacketDecodesWithSwappedFields) {
  std::string error;
  std::unique_ptr<IMC::Message> decoded(IMC::Packet::deserialize(
      c_golden_battery_big_endian.data(), c_golden_battery_big_endian.size(), &error));
  ASSERT_NE(decoded, nullptr) << error;
  EXPECT_TRUE(*decoded == goldenBattery());
  // Replies always go out little-endian.
  EXPECT_EQ(bytesOf(*decoded), c_golden_battery);
}

// With a second packet appended, only the first is decoded, and the extra bytes are not an error.
TEST(ImcPacket, TrailingBytesAfterThePacketAreIgnored) {
  std::vector<uint8_t> bytes = c_golden_battery;
  const std::vector<uint8_t> second = bytesOf(IMC::Heartbeat());
  bytes.insert(bytes.end(), second.begin(), second.end());
  std::unique_ptr<IMC::Message> decoded(IMC::Packet::deserialize(bytes.data(), bytes.size()));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->getId(), IMC::EntityParameters::c_id);
}

namespace {

// Wraps the innermost PlanDB depth times, each wrapper's arg holding the previous message. depth 0
// gives the innermost alone, so depth 16 means 17 PlanDBs and 16 levels of nesting.
std::vector<uint8_t> nestedPlanDbs(int depth) {
  IMC::PlanDB innermost;
  innermost.plan_id = "innermost";
  IMC::PlanDB outer = innermost;
  for (int level = 0; level < depth; ++level) {
    IMC::PlanDB wrapper;
    // set copies outer, so reassigning outer on the next line does not touch the copy held in
    // wrapper.
    wrapper.arg.set(outer);
    outer = wrapper;
  }
  return bytesOf(outer);
}

}  // namespace

// Each broken input must fail with its own DecodeError and a text containing the expected part.
// deserialize must return nullptr and report the same text decode gives.
TEST(ImcPacket, DecodingFailuresCarryTheirText) {
  const std::vector<uint8_t> valid = c_golden_battery;
  std::vector<uint8_t> bad_sync = valid;
  bad_sync[0] = 0x55;
  std::vector<uint8_t> bad_crc = valid;
  // Flips one bit in a byte that the CRC covers, so only the checksum can catch it.
  bad_crc[25] ^= 0x01;
  std::vector<uint8_t> cut = valid;
  // Drops the last byte: the header still announces 47 bytes and 46 remain.
  cut.pop_back();

  std::vector<uint8_t> overrun_text = textField("abc");
  overrun_text[0] = 4;  // announces one byte more than the payload holds
  std::vector<uint8_t> list_count_overrun;
  putU16(list_count_overrun, 1000);  // a thousand messages in two bytes
  putU16(list_count_overrun, IMC::Heartbeat::c_id);
  std::vector<uint8_t> unknown_nested;
  putU16(unknown_nested, 1);
  putU16(unknown_nested, 999);
  std::vector<uint8_t> null_element;
  putU16(null_element, 1);
  putU16(null_element, 65535);
  std::vector<uint8_t> wrong_element = textField("Battery");
  putU16(wrong_element, 1);
  putU16(wrong_element, IMC::EntityParameters::c_id);  // where an EntityParameter belongs
  wrong_element.insert(wrong_element.end(), {0, 0, 0, 0});

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    IMC::DecodeError error;
    const char* text;
  };
  const Case cases[] = {
      {"empty", {}, IMC::DecodeError::TooShort, "too short: 0 bytes"},
      {"shorter than a header",
       {0x54, 0xFE, 0x96, 0x00},
       IMC::DecodeError::TooShort,
       "too short: 4 bytes"},
      {"bad sync", bad_sync, IMC::DecodeError::BadSync, "bad synchronisation number 0xFE55"},
      {"cut short", cut, IMC::DecodeError::TooShort,
       "too short: header announces a packet of 47 bytes, 46 present"},
      {"bad checksum", bad_crc, IMC::DecodeError::BadChecksum, "bad checksum: packet carries"},
      {"unknown id", frame(999, {1, 2, 3}), IMC::DecodeError::UnknownId,
       "unknown message identifier 999"},
      {"text runs past the payload", frame(IMC::RemoteActions::c_id, overrun_text),
       IMC::DecodeError::PayloadOverrun, "payload overrun in RemoteActions.actions"},
      {"list count runs past the payload", frame(IMC::MsgList::c_id, list_count_overrun),
       IMC::DecodeError::PayloadOverrun, "payload overrun in MsgList.msgs: 1000 messages"},
      {"payload shorter than the fields", frame(IMC::EstimatedState::c_id, {0, 0, 0}),
       IMC::DecodeError::PayloadOverrun, "payload overrun in EstimatedState.lat"},
      {"bytes after the last field", frame(IMC::Heartbeat::c_id, {7, 7, 7}),
       IMC::DecodeError::Malformed, "payload of Heartbeat has 3 bytes after its last field"},
      {"unknown nested id", frame(IMC::MsgList::c_id, unknown_nested), IMC::DecodeError::UnknownId,
       "unknown message identifier 999 nested in MsgList.msgs"},
      {"empty list entry", frame(IMC::MsgList::c_id, null_element), IMC::DecodeError::Malformed,
       "MsgList.msgs holds an empty entry"},
      {"wrong nested type", frame(IMC::EntityParameters::c_id, wrong_element),
       IMC::DecodeError::Malformed,
       "EntityParameters.params holds EntityParameters (802) where EntityParameter (801) "
       "belongs"},
      {"nested too deep", nestedPlanDbs(17), IMC::DecodeError::Malformed,
       "messages nested more than 16 deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IMC::DecodeResult result = IMC::Packet::decode(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(result.message, nullptr);
    EXPECT_EQ(result.error, c.error);
    EXPECT_NE(result.text.find(c.text), std::string::npos) << result.text;

    std::string error;
    EXPECT_EQ(IMC::Packet::deserialize(c.bytes.data(), c.bytes.size(), &error), nullptr);
    EXPECT_EQ(error, result.text);
  }
  // A null pointer with size 0 yields nullptr, not a crash.
  EXPECT_EQ(IMC::Packet::deserialize(nullptr, 0), nullptr);
}

// Sixteen levels sit exactly at the limit and decode. Following arg 16 times from the outermost
// message reaches the innermost plan_id.
TEST(ImcPacket, SixteenNestedLevelsDecode) {
  const std::vector<uint8_t> bytes = nestedPlanDbs(16);
  std::string error;
  std::unique_ptr<IMC::Message> decoded(
      IMC::Packet::deserialize(bytes.data(), bytes.size(), &error));
  ASSERT_NE(decoded, nullptr) << error;
  const IMC::Message* level = decoded.get();
  for (int i = 0; i < 16; ++i) level = static_cast<const IMC::PlanDB*>(level)->arg.get();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(static_cast<const IMC::PlanDB*>(level)->plan_id, "innermost");
}

// Serialising must refuse any length its u16 field cannot hold: a text, a list count, raw data or
// the whole payload, nested or not. For two_texts, type 1 + op 1 + request_id 2 + plan_id 2+40000
// + arg 2 + info 2+40000 gives 80010 payload bytes. Each error starts with "cannot serialise ",
// and the size of 16 shows the buffer was neither written nor grown.
TEST(ImcPacket, LengthsAU16CannotCountAreRefused) {
  IMC::RemoteActions long_text;
  long_text.actions.assign(70000, 'x');
  IMC::PlanDB two_texts;
  two_texts.plan_id.assign(40000, 'p');
  two_texts.info.assign(40000, 'i');
  IMC::SetEntityParameters long_list;
  IMC::EntityParameter empty;
  // 65536 entries, one more than a u16 count can hold.
  for (int i = 0; i < 65536; ++i) long_list.params.push_back(empty);
  IMC::MsgList nested_text;
  nested_text.msgs.push_back(long_text);
  IMC::PlanDBInformation long_raw;
  long_raw.md5.assign(65536, 1);

  struct Case {
    const IMC::Message* message;
    const char* text;
  };
  const Case cases[] = {
      {&long_text, "RemoteActions.actions is a text of 70000 bytes (at most 65535)"},
      {&two_texts, "payload of 80010 bytes (at most 65535)"},
      {&long_list, "SetEntityParameters.params is a list of 65536 messages"},
      {&nested_text,
       "RemoteActions.actions is a text of 70000 bytes (at most 65535), nested "
       "in MsgList.msgs"},
      {&long_raw, "PlanDBInformation.md5 is raw data of 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message->getName());
    DUNE::Utils::ByteBuffer buffer(16);
    std::string error;
    EXPECT_EQ(IMC::Packet::serialize(*c.message, buffer, &error), 0u);
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    EXPECT_EQ(error.rfind("cannot serialise ", 0), 0u) << error;
    EXPECT_EQ(buffer.getSize(), 16u);  // nothing was written or grown
  }
}

// 2 + 65533 payload bytes, plus the 20 header bytes and the 2 footer bytes, give 65557 bytes,
// which must equal c_max_size. The one-byte buffer grows to fit. One more character pushes the
// payload past 65535, and the packet is refused.
TEST(ImcPacket, LargestPayloadStillFits) {
  IMC::RemoteActions largest;
  largest.actions.assign(65533, 'a');  // 2 + 65533 = 65535 payload bytes
  DUNE::Utils::ByteBuffer buffer(1);
  std::string error;
  const size_t size = IMC::Packet::serialize(largest, buffer, &error);
  ASSERT_EQ(size, IMC::Packet::c_max_size) << error;
  EXPECT_GE(buffer.getSize(), size);
  std::unique_ptr<IMC::Message> decoded(IMC::Packet::deserialize(buffer.getBuffer(), size));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(*decoded == largest);

  largest.actions += 'a';
  EXPECT_EQ(IMC::Packet::serialize(largest, buffer, &error), 0u);
}

// The raw-buffer overload refuses a buffer one byte short, with an error naming both sizes. With
// the exact size it writes the golden bytes and returns their count.
TEST(ImcPacket, SerializeIntoRawBufferChecksCapacity) {
  const IMC::EntityParameters battery = goldenBattery();
  std::vector<uint8_t> out(c_golden_battery.size());
  std::string error;
  EXPECT_EQ(IMC::Packet::serialize(battery, out.data(), out.size() - 1, &error), 0u);
  EXPECT_NE(error.find("packet of 47 bytes, buffer of 46"), std::string::npos) << error;
  EXPECT_EQ(IMC::Packet::serialize(battery, out.data(), out.size(), &error), out.size());
  EXPECT_EQ(out, c_golden_battery);
}

// With using namespace DUNE, the IMC, Utils, Network and IO names all resolve. A Heartbeat has no
// payload, so it serialises to the 20 header bytes plus the 2 footer bytes, 22 in all.
TEST(ImcNamespaces, UsableBareAndThroughDune) {
  using namespace DUNE;  // the aliases and the namespace itself name the same thing
  IMC::Heartbeat heartbeat;
  Utils::ByteBuffer buffer(128);
  Network::Address address = Network::Address::Loopback;
  IO::Poll poll;
  EXPECT_EQ(IMC::Packet::serialize(heartbeat, buffer), 22u);
  EXPECT_EQ(address.str(), "127.0.0.1");
  EXPECT_EQ(poll.size(), 0u);
}
