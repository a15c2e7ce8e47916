// The actuator command record on uMotion_control_cmd, read by the board link:
//   {"elevator": int, "mode": 2, "rudder": int, "thrust": int}
#pragma once

#include <json/json.h>

namespace drivelooper {

// A controller output as a record integer: truncated toward zero, held within the int range
// (beyond it the nearest end), and 0 for a value that is not a number.
int truncateToInt(double value);

// The record's JSON object.
Json::Value actuatorCommand(int thrust, int elevator, int rudder);

}  // namespace drivelooper
