/*
 * Builds each log line in a LineStream, which writes the stamp and then appends comma-led fields.
 * The vehicle-data line follows the kVehicleColumns table, and each column's Reading picks the
 * integer, unsigned or float conversion. Every converter fills its output argument only after
 * every member has converted, so a failed record leaves the caller's string as it was. The fault
 * text is built from one shared prefix plus one line per fault member.
 */
#include "RecordLines.h"

#include <iomanip>
#include <sstream>

#include "JsonReadings.h"
#include "JsonText.h"

namespace logvault {

namespace {

constexpr int kDecimals = 6;
// Only task feedback in this state becomes a mission-history line; every other readable state
// gives NotRunning.
constexpr int kRunningState = 3;

enum class Reading { Int, UInt, Float };

// One vehicle-data column: the record member to read and the conversion that reads it.
struct Column {
  const char* member;
  Reading reading;
};

// The device-monitor members of the vehicle-data columns 2 to 29 (column 1 is the stamp).
const Column kVehicleColumns[] = {
    {"driveMode", Reading::UInt},
    {"referenceLon", Reading::Float},
    {"referenceLat", Reading::Float},
    {"referenceAltitude", Reading::Float},
    {"currentLon", Reading::Float},
    {"currentLat", Reading::Float},
    {"currentAltitude", Reading::Float},
    {"north", Reading::Float},
    {"east", Reading::Float},
    {"depth", Reading::Float},
    {"roll", Reading::Float},
    {"pitch", Reading::Float},
    {"yaw", Reading::Float},
    {"insVX", Reading::Float},
    {"insVY", Reading::Float},
    {"insVZ", Reading::Float},
    {"dvlVX", Reading::Float},
    {"dvlVY", Reading::Float},
    {"dvlVZ", Reading::Float},
    {"height", Reading::Float},
    {"rpm", Reading::Int},
    {"lightEnable", Reading::UInt},
    {"throwingLoadEnable", Reading::UInt},
    {"dvlStatus", Reading::UInt},
    {"iridium", Reading::UInt},
    {"batteryVoltage", Reading::UInt},
    {"batteryLevel", Reading::UInt},
    {"batteryTemp", Reading::Float},
};

// A line under construction: fixed notation with 6 decimals, the stamp first.
class LineStream {
 public:
  // Fixed notation and precision stay set for the whole stream, so later float and double fields
  // also get 6 decimals: stamp 12.5 gives "12.500000". Integer fields are unaffected.
  explicit LineStream(double stamp) {
    m_text << std::fixed << std::setprecision(kDecimals) << stamp;
  }
  template <typename Value>
  LineStream& field(const Value& value) {
    m_text << ',' << value;
    return *this;
  }
  std::string str() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
};

// False when the member does not convert; the caller then drops the whole line.
bool writeColumn(const Json::Value& record, const Column& column, LineStream& line) {
  const Json::Value& value = jsontext::memberOf(record, column.member);
  switch (column.reading) {
    case Reading::Int: {
      int number = 0;
      if (!jsontext::readAsInt(value, number)) return false;
      line.field(number);
      return true;
    }
    case Reading::UInt: {
      unsigned number = 0;
      if (!jsontext::readAsUInt(value, number)) return false;
      line.field(number);
      return true;
    }
    case Reading::Float: {
      float number = 0;
      if (!jsontext::readAsFloat(value, number)) return false;
      line.field(number);
      return true;
    }
  }
  // Reached only for a Reading outside the three listed.
  return false;
}

// A non-empty array is not empty here, but faultLogText then rejects it because it is not an
// object.
bool isEmptyFaultList(const Json::Value& faults) {
  return faults.isNull() || ((faults.isObject() || faults.isArray()) && faults.empty());
}

// "[id,id,...]"; false when an element is not an integer reading.
bool idListText(const Json::Value& ids, std::string& text) {
  // The ids [4,7] give "[4,7]", and an empty array gives "[]". On failure the text may be half
  // built, but the caller discards it.
  text = "[";
  for (Json::ArrayIndex index = 0; index < ids.size(); ++index) {
    int id = 0;
    if (!jsontext::readAsInt(ids[index], id)) return false;
    if (index > 0) text += ',';
    text += std::to_string(id);
  }
  text += ']';
  return true;
}

}  // namespace

// The table order must match the vehicle-data header columns after the stamp.
bool vehicleDataLine(const Json::Value& record, double stamp, std::string& line) {
  if (!record.isObject()) return false;
  LineStream stream(stamp);
  for (const Column& column : kVehicleColumns) {
    if (!writeColumn(record, column, stream)) return false;
  }
  line = stream.str();
  return true;
}

// State is read and tested first, so a non-running record returns NotRunning even when its names
// or error code would not convert.
MissionLine missionHistoryLine(const Json::Value& record, double stamp, std::string& line) {
  if (!record.isObject()) return MissionLine::Unreadable;
  int state = 0;
  if (!jsontext::readAsInt(jsontext::memberOf(record, "state"), state))
    return MissionLine::Unreadable;
  if (state != kRunningState) return MissionLine::NotRunning;
  std::string taskName;
  std::string destName;
  unsigned errorCode = 0;
  if (!jsontext::readAsString(jsontext::memberOf(record, "taskName"), taskName) ||
      !jsontext::readAsString(jsontext::memberOf(record, "destName"), destName) ||
      !jsontext::readAsUInt(jsontext::memberOf(record, "errorCode"), errorCode))
    return MissionLine::Unreadable;
  // Here the state is always 3, so the second column is always 3.
  line = LineStream(stamp).field(state).field(taskName).field(destName).field(errorCode).str();
  return MissionLine::Made;
}

FaultText faultLogText(const Json::Value& record, double stamp, std::string& text,
                       std::string& fault) {
  if (!record.isObject()) return FaultText::Unreadable;
  const Json::Value& faults = jsontext::memberOf(record, "FaultMsgs");
  // The empty case is tested before the object check and before FaultLevel, so a record with no
  // faults never needs a readable level.
  if (isEmptyFaultList(faults)) return FaultText::Empty;
  if (!faults.isObject()) return FaultText::Unreadable;
  int level = 0;
  if (!jsontext::readAsInt(jsontext::memberOf(record, "FaultLevel"), level))
    return FaultText::Unreadable;
  // Built once for all faults: stamp 10 and level 2 give "10.000000,2,".
  const std::string prefix = LineStream(stamp).field(level).str() + ",";

  std::string joined;
  // Object iteration lists the members by the bytes of their names.
  for (auto member = faults.begin(); member != faults.end(); ++member) {
    const std::string name = member.name();
    const Json::Value& entry = *member;
    if (!entry.isObject()) return FaultText::Unreadable;
    const Json::Value& ids = jsontext::memberOf(entry, "FaultID");
    // The faults already joined are discarded. Only `fault` is set, and `text` is left untouched.
    if (!ids.isArray()) {
      fault = name;
      return FaultText::FaultIdNotArray;
    }
    std::string idText;
    std::string firstSeen;
    std::string source;
    if (!idListText(ids, idText) ||
        !jsontext::readAsString(jsontext::memberOf(entry, "FirstRecvTime"), firstSeen) ||
        !jsontext::readAsString(jsontext::memberOf(entry, "Source"), source))
      return FaultText::Unreadable;
    if (!joined.empty()) joined += '\n';
    // With the prefix above, fault "Motor" with ids [4,7], first seen "t1" and source "s" gives
    // "10.000000,2,Motor,[4,7],t1,s".
    joined += prefix + name + "," + idText + "," + firstSeen + "," + source;
  }
  text = joined;
  return FaultText::Made;
}

// Before any set-point arrives, this gives the stamp followed by "0.000000,0.000000,0.000000".
std::string setPointLine(const DriveLoopInfo& info, double stamp) {
  return LineStream(stamp)
      .field(info.desiredHeading)
      .field(info.desiredSpeed)
      .field(info.desiredDepth)
      .str();
}

}  // namespace logvault
