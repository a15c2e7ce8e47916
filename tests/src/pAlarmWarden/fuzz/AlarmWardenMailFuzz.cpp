// Arbitrary configuration and mail for the fault handler. The input up to the first NUL byte
// gives lines of the program's block and of the ANTLER block (the first byte of each line picks
// its key); the rest is a run of operations (one byte: what, one byte: length, then the bytes):
// client lists, status records, excusals, fault codes as numbers and texts, device-monitor
// records raw or built from a table, other mail, steps of the fake clock, and temperature
// texts. Nothing may crash or throw, the lists stay within their bounds and without repeated
// excusals, and every record posted stays an object whose FaultLevel is 0 or its own level.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "AlarmWarden.h"
#include "CpuTemperature.h"
#include "JsonText.h"
#include "moos/AppHarness.h"

namespace {

// Reads operations from the input. byte() gives 0 once the input is used up, and take() returns
// only the bytes left, so reading never goes past the end: with 5 bytes of which 3 are read,
// take(10) returns 2.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool done() const { return m_at >= m_size; }
  uint8_t byte() { return done() ? 0 : m_data[m_at++]; }
  std::string take(size_t count) {
    const size_t length = std::min(count, m_size - std::min(m_at, m_size));
    std::string text(reinterpret_cast<const char*>(m_data + m_at), length);
    m_at += length;
    return text;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// The first byte of each non-empty line, taken mod 9, picks one of keys 0 to 7 for the program's
// block, or 8 for a Run line in the ANTLER block; key 6 adds the line with no key. For example,
// 'w' is 119, and 119 mod 9 is 2, so it becomes a WATCH_ALL line.
std::string missionFrom(const std::string& text) {
  static const char* const kKeys[] = {"watch = ",
                                      "nowatch = ",
                                      "watch_all = ",
                                      "allow_retractions = ",
                                      "summary_wait = ",
                                      "post_mapping = ",
                                      "",
                                      "term_reporting = "};
  std::string block, antler;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty()) continue;
    const uint8_t selector = static_cast<uint8_t>(line[0]);
    const std::string rest = line.substr(1);
    if (selector % 9 == 8)
      antler += "Run = " + rest + "\n";
    else
      block += kKeys[selector % 9] + rest + "\n";
  }
  // Both blocks are written every time, even when empty.
  return "ProcessConfig = pAlarmWarden\n{\n" + block + "}\nProcessConfig = ANTLER\n{\n" + antler +
         "}\n";
}

// A JSON object of device-monitor members, two bytes per member (name, value).
std::string deviceRecordFrom(const std::string& bytes) {
  static const char* const kNames[] = {"batteryLevel",    "faultBattery", "faultEmergencyBattery",
                                       "faultLeakSensor", "faultThrust",  "other"};
  static const char* const kValues[] = {"0",          "1",          "19",         "20",   "-1",
                                        "4294967295", "4294967296", "2147483648", "1.5",  "-0.5",
                                        "1e300",      "true",       "false",      "null", "\"1\"",
                                        "[1]",        "{}",         "255",        "6"};
  constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];
  constexpr size_t kValueCount = sizeof kValues / sizeof kValues[0];
  std::string text = "{";
  // Two bytes per member, so an odd last byte is dropped and fewer than two bytes give {}; names
  // may repeat as duplicate keys.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (i > 0) text += ",";
    text += std::string("\"") + kNames[static_cast<uint8_t>(bytes[i]) % kNameCount] +
            "\":" + kValues[static_cast<uint8_t>(bytes[i + 1]) % kValueCount];
  }
  return text + "}";
}

// Takes up to sizeof(double) bytes as the raw bits of a double, with the rest left zero, so NaN
// and infinities can come out too.
double numberFrom(const std::string& bytes) {
  double value = 0;
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

// Aborting makes a broken rule show up to the fuzzer as a crash.
void check(bool holds) {
  if (!holds) std::abort();
}

void checkRecords(MOOS::AppHarness& harness, const AlarmWarden& app) {
  for (const CMOOSMsg& msg : harness.TakePostings()) {
    const std::string& key = msg.GetKey();
    // Only keys that start with uAWD_errorMsg and have four more characters are checked; the first
    // of those characters is read as the record's level digit.
    if (key.rfind("uAWD_errorMsg", 0) != 0 || key.size() != 17) continue;
    Json::Value record;
    check(jsontext::parseJson(msg.GetString(), record) && record.isObject());
    const int level = key[13] - '0';
    const Json::Value& fault_level = record["FaultLevel"];
    check(fault_level.isInt() && (fault_level.asInt() == 0 || fault_level.asInt() == level));
  }
  check(app.watchList().size() <= AlarmWarden::kMaxWatchedNames);
  check(app.excusedList().size() <= AlarmWarden::kMaxExcusedNames);
  const std::set<std::string> excused(app.excusedList().begin(), app.excusedList().end());
  // The set has the list's size only when no excused name repeats.
  check(excused.size() == app.excusedList().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a NUL the whole input is configuration and no operations run.
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t config_size = nul == nullptr ? size : static_cast<size_t>(nul - data);
  const std::string config(reinterpret_cast<const char*>(data), config_size);

  MOOS::FakeClock clock(1000.0);
  AlarmWarden app("/nonexistent/thermal/temp");
  MOOS::AppHarness harness(app, "pAlarmWarden", missionFrom(config));
  harness.StartUp();

  Bytes ops(data + config_size, size - config_size);
  // When there is no NUL this reads nothing and returns 0.
  ops.byte();  // the NUL itself
  while (!ops.done()) {
    const uint8_t what = ops.byte();
    // The length byte is taken mod 64, so an operation carries at most 63 bytes, fewer at the end
    // of input.
    const std::string bytes = ops.take(ops.byte() % 64);
    const double now = clock.Now();
    MOOSMSG_LIST batch;
    // In cases 2, 6 and 9 the top bit of the same byte picks between two forms.
    switch (what % 12) {
      case 0:
        batch.push_back(MOOS::AppHarness::Str("DB_CLIENTS", bytes, now, "MOOSDB"));
        break;
      case 1:
        batch.push_back(MOOS::AppHarness::Str("DB_CLIENTS", bytes, now, "pOther"));
        break;
      case 2: {
        // With the top bit clear, the bytes are split in half into a MOOSName and a cpuload value;
        // with it set, they are sent as they are.
        const std::string text = (what & 0x80) ? bytes
                                               : "MOOSName=" + bytes.substr(0, bytes.size() / 2) +
                                                     ",cpuload=" + bytes.substr(bytes.size() / 2);
        batch.push_back(MOOS::AppHarness::Str("PX_STATUS", text, now));
        break;
      }
      case 3:
        batch.push_back(MOOS::AppHarness::Str("EXITED_NORMALLY", bytes, now));
        break;
      case 4:
        batch.push_back(MOOS::AppHarness::Num("uMission_fault_fb", numberFrom(bytes), now));
        break;
      case 5:
        batch.push_back(MOOS::AppHarness::Num("uMotion_fault_fb", numberFrom(bytes), now));
        break;
      case 6:
        batch.push_back(MOOS::AppHarness::Str(
            (what & 0x80) ? "uMission_fault_fb" : "uMotion_fault_fb", bytes, now));
        break;
      case 7:
        batch.push_back(MOOS::AppHarness::Str("uDevice_monitor_fb", bytes, now));
        break;
      case 8:
        batch.push_back(MOOS::AppHarness::Str("uDevice_monitor_fb", deviceRecordFrom(bytes), now));
        break;
      case 9:
        batch.push_back(MOOS::AppHarness::Str((what & 0x80) ? "TIME" : "APPCAST_REQ", bytes, now));
        break;
      case 10:
        // Moves the fake clock by up to 255 × 0.05 = 12.75 s, then runs one step.
        clock.Advance((bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0])) * 0.05);
        harness.Step();
        break;
      // Case 11 sends no mail but feeds the bytes to the temperature parser and formatter.
      default: {
        double celsius = 0;
        alarmwarden::parseCpuTemperature(bytes, celsius);
        alarmwarden::temperatureText(celsius);
        break;
      }
    }
    if (!batch.empty()) harness.Mail(batch);
    // The rules are checked after every operation, not only at the end.
    checkRecords(harness, app);
  }
  // A final step runs where the clock was left, and its postings are checked too.
  harness.Step();
  checkRecords(harness, app);
  return 0;
}
