// Checks the library's message definitions against the IMC 5.4.30 protocol file: identifier,
// abbreviation, and the name, type and order of every field, plus every enumeration constant.
// Skipped when the protocol file is not beside the source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "XmlReader.h"
#include "dune/DUNE.h"

namespace {

// One enumeration constant as the library names it: prefix_abbrev = value, found in the
// protocol under a message field (or under a global definition when `message` is empty).
struct Constant {
  // The enumeration test reads the first character of this string to choose between a message
  // field and a global definition, so global rows must hold an empty string, never a null pointer.
  const char* message;  // message abbreviation, or "" for a global enumeration or bit field
  const char* field;    // field abbreviation, or the global definition's abbreviation
  const char* name;     // value abbreviation
  // Compared with the protocol value's id attribute after strtoll parses it, so the two must agree
  // numerically, not textually.
  long long value;      // the library's constant
};

// #Message turns the class name into the protocol abbreviation, so the class name must match it
// exactly; e.g. FIELD_CONSTANT(PlanDB, "op", "SET", DBOP_SET) becomes {"PlanDB", "op", "SET",
// IMC::PlanDB::DBOP_SET}.
#define FIELD_CONSTANT(Message, field, name, constant) \
  { #Message, field, name, IMC::Message::constant }
// Global constants sit directly in the IMC namespace and get an empty message, which makes the
// tests treat `field` as the abbreviation of an enumeration or bit field definition.
#define GLOBAL_CONSTANT(definition, name, constant) \
  { "", definition, name, IMC::constant }

// Read in both directions: each row must exist in the protocol with the same value, and each value
// the protocol lists for a library message's field, or for a definition such a field refers to,
// must have a row here. A value added to the protocol therefore also needs a row.
const Constant c_constants[] = {
    FIELD_CONSTANT(LogBookEntry, "type", "INFO", LBET_INFO),
    FIELD_CONSTANT(LogBookEntry, "type", "WARNING", LBET_WARNING),
    FIELD_CONSTANT(LogBookEntry, "type", "ERROR", LBET_ERROR),
    FIELD_CONSTANT(LogBookEntry, "type", "CRITICAL", LBET_CRITICAL),
    FIELD_CONSTANT(LogBookEntry, "type", "DEBUG", LBET_DEBUG),
    FIELD_CONSTANT(LogBookControl, "command", "GET", LBC_GET),
    FIELD_CONSTANT(LogBookControl, "command", "CLEAR", LBC_CLEAR),
    FIELD_CONSTANT(LogBookControl, "command", "GET_ERR", LBC_GET_ERR),
    FIELD_CONSTANT(LogBookControl, "command", "REPLY", LBC_REPLY),
    FIELD_CONSTANT(VehicleState, "op_mode", "SERVICE", VS_SERVICE),
    FIELD_CONSTANT(VehicleState, "op_mode", "CALIBRATION", VS_CALIBRATION),
    FIELD_CONSTANT(VehicleState, "op_mode", "ERROR", VS_ERROR),
    FIELD_CONSTANT(VehicleState, "op_mode", "MANEUVER", VS_MANEUVER),
    FIELD_CONSTANT(VehicleState, "op_mode", "EXTERNAL", VS_EXTERNAL),
    FIELD_CONSTANT(VehicleState, "op_mode", "BOOT", VS_BOOT),
    FIELD_CONSTANT(VehicleState, "flags", "MANEUVER_DONE", VFLG_MANEUVER_DONE),
    FIELD_CONSTANT(VehicleCommand, "type", "REQUEST", VC_REQUEST),
    FIELD_CONSTANT(VehicleCommand, "type", "SUCCESS", VC_SUCCESS),
    FIELD_CONSTANT(VehicleCommand, "type", "IN_PROGRESS", VC_IN_PROGRESS),
    FIELD_CONSTANT(VehicleCommand, "type", "FAILURE", VC_FAILURE),
    FIELD_CONSTANT(VehicleCommand, "command", "EXEC_MANEUVER", VC_EXEC_MANEUVER),
    FIELD_CONSTANT(VehicleCommand, "command", "STOP_MANEUVER", VC_STOP_MANEUVER),
    FIELD_CONSTANT(VehicleCommand, "command", "START_CALIBRATION", VC_START_CALIBRATION),
    FIELD_CONSTANT(VehicleCommand, "command", "STOP_CALIBRATION", VC_STOP_CALIBRATION),
    FIELD_CONSTANT(PlanDB, "type", "REQUEST", DBT_REQUEST),
    FIELD_CONSTANT(PlanDB, "type", "SUCCESS", DBT_SUCCESS),
    FIELD_CONSTANT(PlanDB, "type", "FAILURE", DBT_FAILURE),
    FIELD_CONSTANT(PlanDB, "type", "IN_PROGRESS", DBT_IN_PROGRESS),
    FIELD_CONSTANT(PlanDB, "op", "SET", DBOP_SET),
    FIELD_CONSTANT(PlanDB, "op", "DEL", DBOP_DEL),
    FIELD_CONSTANT(PlanDB, "op", "GET", DBOP_GET),
    FIELD_CONSTANT(PlanDB, "op", "GET_INFO", DBOP_GET_INFO),
    FIELD_CONSTANT(PlanDB, "op", "CLEAR", DBOP_CLEAR),
    FIELD_CONSTANT(PlanDB, "op", "GET_STATE", DBOP_GET_STATE),
    FIELD_CONSTANT(PlanDB, "op", "GET_DSTATE", DBOP_GET_DSTATE),
    FIELD_CONSTANT(PlanDB, "op", "BOOT", DBOP_BOOT),
    FIELD_CONSTANT(PlanControl, "type", "REQUEST", PC_REQUEST),
    FIELD_CONSTANT(PlanControl, "type", "SUCCESS", PC_SUCCESS),
    FIELD_CONSTANT(PlanControl, "type", "FAILURE", PC_FAILURE),
    FIELD_CONSTANT(PlanControl, "type", "IN_PROGRESS", PC_IN_PROGRESS),
    FIELD_CONSTANT(PlanControl, "op", "START", PC_START),
    FIELD_CONSTANT(PlanControl, "op", "STOP", PC_STOP),
    FIELD_CONSTANT(PlanControl, "op", "LOAD", PC_LOAD),
    FIELD_CONSTANT(PlanControl, "op", "GET", PC_GET),
    FIELD_CONSTANT(PlanControl, "flags", "CALIBRATE", FLG_CALIBRATE),
    FIELD_CONSTANT(PlanControl, "flags", "IGNORE_ERRORS", FLG_IGNORE_ERRORS),
    FIELD_CONSTANT(PlanControlState, "state", "BLOCKED", PCS_BLOCKED),
    FIELD_CONSTANT(PlanControlState, "state", "READY", PCS_READY),
    FIELD_CONSTANT(PlanControlState, "state", "INITIALIZING", PCS_INITIALIZING),
    FIELD_CONSTANT(PlanControlState, "state", "EXECUTING", PCS_EXECUTING),
    FIELD_CONSTANT(PlanControlState, "last_outcome", "NONE", LPO_NONE),
    FIELD_CONSTANT(PlanControlState, "last_outcome", "SUCCESS", LPO_SUCCESS),
    FIELD_CONSTANT(PlanControlState, "last_outcome", "FAILURE", LPO_FAILURE),
    GLOBAL_CONSTANT("SystemType", "CCU", SYSTEMTYPE_CCU),
    GLOBAL_CONSTANT("SystemType", "HUMANSENSOR", SYSTEMTYPE_HUMANSENSOR),
    GLOBAL_CONSTANT("SystemType", "UUV", SYSTEMTYPE_UUV),
    GLOBAL_CONSTANT("SystemType", "USV", SYSTEMTYPE_USV),
    GLOBAL_CONSTANT("SystemType", "UAV", SYSTEMTYPE_UAV),
    GLOBAL_CONSTANT("SystemType", "UGV", SYSTEMTYPE_UGV),
    GLOBAL_CONSTANT("SystemType", "STATICSENSOR", SYSTEMTYPE_STATICSENSOR),
    GLOBAL_CONSTANT("SystemType", "MOBILESENSOR", SYSTEMTYPE_MOBILESENSOR),
    GLOBAL_CONSTANT("SystemType", "WSN", SYSTEMTYPE_WSN),
    GLOBAL_CONSTANT("CLoopsMask", "NONE", CL_NONE),
    GLOBAL_CONSTANT("CLoopsMask", "PATH", CL_PATH),
    GLOBAL_CONSTANT("CLoopsMask", "TELEOPERATION", CL_TELEOPERATION),
    GLOBAL_CONSTANT("CLoopsMask", "ALTITUDE", CL_ALTITUDE),
    GLOBAL_CONSTANT("CLoopsMask", "DEPTH", CL_DEPTH),
    GLOBAL_CONSTANT("CLoopsMask", "ROLL", CL_ROLL),
    GLOBAL_CONSTANT("CLoopsMask", "PITCH", CL_PITCH),
    GLOBAL_CONSTANT("CLoopsMask", "YAW", CL_YAW),
    GLOBAL_CONSTANT("CLoopsMask", "SPEED", CL_SPEED),
    GLOBAL_CONSTANT("CLoopsMask", "YAW_RATE", CL_YAW_RATE),
    GLOBAL_CONSTANT("CLoopsMask", "VERTICAL_RATE", CL_VERTICAL_RATE),
    GLOBAL_CONSTANT("CLoopsMask", "TORQUE", CL_TORQUE),
    GLOBAL_CONSTANT("CLoopsMask", "FORCE", CL_FORCE),
    GLOBAL_CONSTANT("CLoopsMask", "VELOCITY", CL_VELOCITY),
    GLOBAL_CONSTANT("CLoopsMask", "THROTTLE", CL_THROTTLE),
    GLOBAL_CONSTANT("CLoopsMask", "EXTERNAL", CL_EXTERNAL),
    GLOBAL_CONSTANT("CLoopsMask", "NO_OVERRIDE", CL_NO_OVERRIDE),
    GLOBAL_CONSTANT("CLoopsMask", "ALL", CL_ALL),
};

#undef FIELD_CONSTANT
#undef GLOBAL_CONSTANT

// Parses the protocol file once for the whole suite into a shared tree. SetUp skips or fails each
// test before its body runs whenever that tree is missing, so test bodies dereference s_root
// without checking it.
class ImcXmlConformance : public ::testing::Test {
 protected:
  // An unreadable file leaves s_root null, and SetUp then skips. A file that opens but does not
  // parse also leaves it null, with the reason in s_parse_error, and SetUp reports that as a
  // failure instead.
  static void SetUpTestSuite() {
    std::ifstream file(IMC_XML_PATH);
    if (!file) return;
    std::stringstream text;
    text << file.rdbuf();
    // The fixture owns the released tree until TearDownTestSuite deletes it.
    s_root = xmltest::parseXml(text.str(), &s_parse_error).release();
  }
  static void TearDownTestSuite() {
    delete s_root;
    // Reset so a repeated run of the suite starts from the same null state when the file cannot be
    // read.
    s_root = nullptr;
  }

  void SetUp() override {
    // The file is checked again per test so that the skip names the path. GTEST_SKIP returns from
    // SetUp, and the test body is then not run.
    if (!std::ifstream(IMC_XML_PATH)) GTEST_SKIP() << "protocol file not found: " << IMC_XML_PATH;
    // Reached only when the file opens, so a null root here can only mean a parse failure.
    ASSERT_NE(s_root, nullptr) << "protocol file does not parse: " << s_parse_error;
  }

  // Linear scan of the root's direct message children, comparing one attribute as text, and
  // returning the first match or null. An identifier must therefore be passed as its decimal text,
  // as the tests do with std::to_string(id).
  static const xmltest::Element* findMessage(const std::string& attribute,
                                             const std::string& value) {
    for (const xmltest::Element* message : s_root->childrenNamed("message"))
      if (message->attribute(attribute) == value) return message;
    return nullptr;
  }

  // The <def> of a global enumeration or bit field, by its abbreviation.
  static const xmltest::Element* findDefinition(const std::string& abbrev) {
    // Enumerations are searched before bit fields, and the first definition with the abbreviation
    // wins.
    for (const char* group : {"enumerations", "bitfields"})
      for (const xmltest::Element* list : s_root->childrenNamed(group))
        for (const xmltest::Element* definition : list->childrenNamed("def"))
          if (definition->attribute("abbrev") == abbrev) return definition;
    return nullptr;
  }

  // Looks only at direct field children of the message and returns null when none has the
  // abbreviation.
  static const xmltest::Element* findField(const xmltest::Element& message,
                                           const std::string& abbrev) {
    for (const xmltest::Element* field : message.childrenNamed("field"))
      if (field->attribute("abbrev") == abbrev) return field;
    return nullptr;
  }

  // Owned by the fixture and shared by every test in the suite; null until a successful parse.
  static xmltest::Element* s_root;
  // Holds the parser's reason and character offset when the file does not parse.
  static std::string s_parse_error;
};

// Static data members declared in the class need one definition outside it.
xmltest::Element* ImcXmlConformance::s_root = nullptr;
std::string ImcXmlConformance::s_parse_error;

}  // namespace

TEST_F(ImcXmlConformance, ProtocolVersion) {
  // An exact string comparison, so a version written any other way fails.
  EXPECT_EQ(s_root->attribute("version"), "5.4.30");
}

// Walks every identifier the factory knows and finds the protocol message with that id. It then
// compares the abbreviation and the field list position by position, so a reordered field fails
// even when all names match.
TEST_F(ImcXmlConformance, EveryMessageMatchesItsDefinition) {
  for (uint16_t id : IMC::Factory::getIds()) {
    std::unique_ptr<IMC::Message> message(IMC::Factory::produce(id));
    // Adds the message name and id to every failure reported in this iteration.
    SCOPED_TRACE(std::string(message->getName()) + " (" + std::to_string(id) + ")");
    const xmltest::Element* definition = findMessage("id", std::to_string(id));
    // An ASSERT in a test body returns from the whole test, so the messages after the first
    // failure are left unchecked.
    ASSERT_NE(definition, nullptr) << "no message with this id";
    EXPECT_EQ(definition->attribute("abbrev"), message->getName());

    std::vector<IMC::FieldInfo> fields;
    message->listFields(fields);
    const std::vector<const xmltest::Element*> expected = definition->childrenNamed("field");
    // Sizes must agree before the loop indexes both lists by the same position.
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE("field " + std::to_string(i));
      EXPECT_EQ(fields[i].name, expected[i]->attribute("abbrev"));
      EXPECT_EQ(fields[i].type, expected[i]->attribute("type"));
      // A field bound to one message type holds that type; an unbound one takes any message.
      const std::string bound = expected[i]->attribute("message-type");
      // When the library names an element type, it must be the same one the protocol binds the
      // field to.
      if (fields[i].element) {
        EXPECT_EQ(fields[i].element, bound);
      } else if (!bound.empty()) {
        // When the library leaves the element unset, a protocol binding is accepted only if no
        // protocol message carries that abbreviation.
        EXPECT_EQ(findMessage("abbrev", bound), nullptr)
            << "bound to the message " << bound << ", declared for any message";
      }
    }
  }
}

// For each table row it finds the protocol's list of values, either under the message field or
// under the global definition, and compares the value's id with the library constant.
TEST_F(ImcXmlConformance, EnumerationConstantsMatchTheirValues) {
  for (const Constant& constant : c_constants) {
    SCOPED_TRACE(std::string(constant.message) + " " + constant.field + " " + constant.name);
    const xmltest::Element* values = nullptr;
    // A non-empty message selects a field of that message; an empty one selects a global
    // definition named by `field`.
    if (*constant.message) {
      const xmltest::Element* message = findMessage("abbrev", constant.message);
      ASSERT_NE(message, nullptr);
      values = findField(*message, constant.field);
    } else {
      values = findDefinition(constant.field);
    }
    ASSERT_NE(values, nullptr);
    const xmltest::Element* match = nullptr;
    // If two values share the abbreviation, the last one listed is the one compared.
    for (const xmltest::Element* value : values->childrenNamed("value"))
      if (value->attribute("abbrev") == constant.name) match = value;
    ASSERT_NE(match, nullptr) << "no such value";
    // Base 0 accepts decimal, 0x-prefixed hexadecimal and 0-prefixed octal, so e.g. "0x0004" and
    // "4" both give 4; text that is not a number gives 0.
    EXPECT_EQ(std::strtoll(match->attribute("id").c_str(), nullptr, 0), constant.value);
  }
}

TEST_F(ImcXmlConformance, EveryEnumeratedValueHasItsConstant) {
  // Each value listed under a field of a defined message, or under a global definition that a
  // defined field refers to, has its constant in the table above (and so in the library).
  auto listed = [](const std::string& message, const std::string& field, const std::string& name) {
    // Linear scan of the table; the std::string operands make each comparison compare text rather
    // than pointers.
    for (const Constant& constant : c_constants)
      if (message == constant.message && field == constant.field && name == constant.name)
        return true;
    return false;
  };
  // Only messages the library defines are scanned, so protocol messages the factory lacks are
  // ignored here.
  for (uint16_t id : IMC::Factory::getIds()) {
    const xmltest::Element* message = findMessage("id", std::to_string(id));
    ASSERT_NE(message, nullptr);
    for (const xmltest::Element* field : message->childrenNamed("field")) {
      for (const xmltest::Element* value : field->childrenNamed("value"))
        EXPECT_TRUE(listed(message->attribute("abbrev"), field->attribute("abbrev"),
                           value->attribute("abbrev")))
            << message->attribute("abbrev") << "." << field->attribute("abbrev") << " "
            << value->attribute("abbrev");
      // A field can refer to a global definition through either attribute. A missing attribute
      // reads as empty and is skipped, and global values are looked up with an empty message, as
      // GLOBAL_CONSTANT rows store them.
      for (const char* reference : {"enum-def", "bitfield-def"}) {
        const std::string name = field->attribute(reference);
        if (name.empty()) continue;
        const xmltest::Element* definition = findDefinition(name);
        // A reference to a definition the protocol lacks ends the test.
        ASSERT_NE(definition, nullptr) << name;
        for (const xmltest::Element* value : definition->childrenNamed("value"))
          EXPECT_TRUE(listed("", name, value->attribute("abbrev")))
              << name << " " << value->attribute("abbrev");
      }
    }
  }
}

// Covers what the reader must handle: a declaration, a comment that contains '<', both quote
// styles, entity decoding, a missing attribute read as empty, and self-closing and empty elements.
TEST(XmlReader, ParsesWhatTheProtocolFileUses) {
  std::string error;
  auto root = xmltest::parseXml(
      "<?xml version=\"1.0\"?>\n<!-- comment <not an element> -->\n"
      "<a x='1' y=\"a &amp; b\"><b/><!-- c --><b k=\"v\">text</b><c></c></a>",
      &error);
  ASSERT_NE(root, nullptr) << error;
  EXPECT_EQ(root->name, "a");
  EXPECT_EQ(root->attribute("x"), "1");
  EXPECT_EQ(root->attribute("y"), "a & b");
  EXPECT_EQ(root->attribute("missing"), "");
  ASSERT_EQ(root->childrenNamed("b").size(), 2u);
  EXPECT_EQ(root->childrenNamed("b")[1]->attribute("k"), "v");
  // Two b elements and one c element; comments are not kept as children.
  EXPECT_EQ(root->children.size(), 3u);

  // In order: a mismatched end tag, an unterminated tag, an unquoted value, empty text, two roots,
  // and a comment that swallows the end tag.
  for (const char* broken : {"<a><b></a>", "<a", "<a x=1/>", "", "<a/><b/>", "<a><!-- </a>"}) {
    EXPECT_EQ(xmltest::parseXml(broken, &error), nullptr) << broken;
    EXPECT_FALSE(error.empty());
  }
}
