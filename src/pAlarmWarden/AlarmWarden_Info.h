// The fault handler's program name (launch shell A prints its help texts, example block and
// banner under it; it is also the name the watch never adds) and where the operating system
// shows the CPU temperature.
#pragma once

namespace alarmwarden {

inline const char* const kProgramName = "pAlarmWarden";
inline const char* const kCpuTemperaturePath = "/sys/class/thermal/thermal_zone0/temp";

}  // namespace alarmwarden
