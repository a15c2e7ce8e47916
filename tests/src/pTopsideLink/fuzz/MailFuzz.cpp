// Bus mail the surface link reads, as any text: the device-monitor record, the task feedback
// record and the CPU temperature. Half of the inputs are records of the right form with
// values and kinds taken from the input, the other half raw text.
#include <cstdint>
#include <string>

#include "TelemetryRecords.h"

namespace {

const char* const kMembers[] = {
    "referenceLon",   "currentLat",  "yaw",   "depth",     "dvlVX",    "rpm",
    "batteryVoltage", "batteryTemp", "state", "errorCode", "taskName", "destName"};

// A JSON value of a kind the input chooses.
std::string valueOf(uint8_t kind, uint8_t a, uint8_t b) {
  switch (kind % 7) {
    case 0:
      return std::to_string(static_cast<int>(a) - 128);
    case 1:
      return std::to_string((a - 128) * 1e3 + b / 7.0);
    case 2:
      return "1e" + std::to_string(a % 80);
    case 3:
      return "\"" + std::string(a % 8, static_cast<char>('a' + b % 26)) + "\"";
    case 4:
      return b % 2 ? "true" : "null";
    case 5:
      return "[" + std::to_string(a) + "]";
    default:
      return "{\"x\": " + std::to_string(b) + "}";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (size > 0 && data[0] % 2 == 0) {
    text = "{";
    for (size_t at = 1; at + 3 < size; at += 4) {
      if (text.size() > 1) text += ",";
      text += "\"" + std::string(kMembers[data[at] % 12]) +
              "\": " + valueOf(data[at + 1], data[at + 2], data[at + 3]);
    }
    text += "}";
  } else if (size > 0) {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  EstimatedState state;
  topsidelink::DeviceStatus device;
  topsidelink::readDeviceMonitorRecord(text, state, device);
  IMC::EstimatedState message;
  topsidelink::fillEstimatedState(state, message);
  IMC::PlanControlState plan;
  IMC::VehicleState vehicle;
  topsidelink::fillTaskState(text, plan, vehicle);
  double temperature = 0;
  topsidelink::readCpuTemperature(false, 0, text, temperature);
  return 0;
}
