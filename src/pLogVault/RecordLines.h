// Record-to-line converters: a device-monitor record, a task feedback record, a fault record or
// the helm's set-points become comma-separated lines that start with a time stamp. Reals are
// written with 6 decimals, integers as plain decimals, texts unchanged (no quoting). Members
// are read as the JSON library's conversions read them (JsonReadings.h): a missing member is 0
// or "", and a member that its reading cannot convert makes the record unreadable.
#pragma once

#include <json/json.h>

#include <string>

namespace logvault {

// The latest helm set-points; 0 until the first of each arrives.
struct DriveLoopInfo {
  double desiredHeading = 0;
  double desiredSpeed = 0;
  double desiredDepth = 0;
};

// The vehicle-data line: the stamp and 28 members, in the columns of the vehicle-data log.
// False when the record is not an object or a member cannot be read.
bool vehicleDataLine(const Json::Value& record, double stamp, std::string& line);

enum class MissionLine { Made, NotRunning, Unreadable };
// stamp,state,taskName,destName,errorCode, made only for a running task (state 3).
MissionLine missionHistoryLine(const Json::Value& record, double stamp, std::string& line);

enum class FaultText { Made, Empty, FaultIdNotArray, Unreadable };
// One line per fault of FaultMsgs, in the order of the fault names, joined by line feeds:
// stamp,level,name,[ids],FirstRecvTime,Source. Empty: FaultMsgs is missing, null or has no
// members. FaultIdNotArray: the fault named in `fault` has no FaultID array. Nothing is made
// unless every fault converts.
FaultText faultLogText(const Json::Value& record, double stamp, std::string& text,
                       std::string& fault);

// stamp,desiredHeading,desiredSpeed,desiredDepth.
std::string setPointLine(const DriveLoopInfo& info, double stamp);

}  // namespace logvault
