// The drive commands: the manual-enable flag chooses whose commands drive the board, the manual
// drive command (operator) and the actuator command record (motion control) fill the command
// image and send it at once; an actuator command that is already stale when it comes is not
// taken, and one that is not renewed in time is put at rest.
#include <array>
#include <iostream>
#include <sstream>

#include "HullLink.h"
#include "JsonReadings.h"
#include "JsonText.h"
#include "ValueConversions.h"

namespace {
constexpr int kThrustLimit = 100;
constexpr int kAngleLimit = 30;

// "3.5 s ago", or "600 s ahead of the clock" for a negative age.
std::string postingAge(double seconds) {
  std::ostringstream text;
  if (seconds < 0)
    text << -seconds << " s ahead of the clock";
  else
    text << seconds << " s ago";
  return text.str();
}
}  // namespace

bool HullLink::reportParseFailure() {
  std::cerr << "Failed to parse JSON string." << std::endl;
  return false;
}

void HullLink::loadCommandTimeout() {
  const double seconds = settingnumber::readNumberKey(
      m_MissionReader, GetAppName(), hulllink::kCommandTimeoutKey, commandWatch.limit());
  commandWatch.setLimit(seconds);
  if (seconds == 0)
    std::cerr << hulllink::kCommandTimeoutKey.name << " = 0: actuator commands are not timed."
              << std::endl;
}

bool HullLink::handleManualDrive(const CMOOSMsg& msg) {
  if (!executeCommand.manual_mode) return true;  // ignored outside manual mode
  const std::string text = msg.GetString();
  Json::Value command;
  int thrust = 0;
  double heading = 0;
  if (!jsontext::parseJsonObject(text, command) ||
      !jsontext::readIntMember(command, "Thrust", thrust) ||
      !jsontext::readNumberMember(command, "Heading", heading))
    return reportParseFailure();
  if (thrust < -kThrustLimit || thrust > kThrustLimit) return false;
  executeCommand.thrust = convertIntToUchar(thrust, -kThrustLimit, kThrustLimit);
  executeCommand.yaw = hulllink::manualHeadingTenths(hulllink::toFloat(heading));
  executeCommand.depth = 0;
  executeCommand.helm_top_angle = 0;
  executeCommand.helm_bottom_angle = 0;
  executeCommand.helm_left_angle = 0;
  executeCommand.helm_right_angle = 0;
  sendCommandImage();
  return true;
}

bool HullLink::handleMotionControl(const CMOOSMsg& msg) {
  if (executeCommand.manual_mode) return false;  // manual driving has the actuators
  const std::string text = msg.GetString();
  Json::Value command;
  int thrust = 0;
  int rudder = 0;
  int elevator = 0;
  if (!jsontext::parseJsonObject(text, command) ||
      !jsontext::readIntMember(command, "thrust", thrust) ||
      !jsontext::readIntMember(command, "rudder", rudder) ||
      !jsontext::readIntMember(command, "elevator", elevator))
    return reportParseFailure();
  if (!commandWatch.fresh(msg.GetTime(), MOOSTime())) return refuseStaleCommand(msg);
  executeCommand.thrust = convertIntToUchar(thrust, -kThrustLimit, kThrustLimit);
  executeCommand.helm_top_angle = convertIntToUchar(rudder, -kAngleLimit, kAngleLimit);
  executeCommand.helm_bottom_angle = executeCommand.helm_top_angle;
  executeCommand.helm_left_angle = convertIntToUchar(elevator, -kAngleLimit, kAngleLimit);
  executeCommand.helm_right_angle = executeCommand.helm_left_angle;
  commandWatch.taken(msg.GetTime());
  sendCommandImage();
  return true;
}

bool HullLink::handleManualEnable(const CMOOSMsg& msg) {
  const double value = msg.GetDouble();
  const bool manual = value == 1.0;
  if (manual != executeCommand.manual_mode) {
    // The board must not keep driving on the other mode's last command.
    putAtRest(executeCommand);
    commandWatch.forget();
  }
  executeCommand.drive_mode = manual ? 2 : 0xFF;
  executeCommand.manual_mode = manual;
  return true;
}

bool HullLink::refuseStaleCommand(const CMOOSMsg& msg) {
  if (commandWatch.firstRefusal()) {
    std::cerr << "Ignored a stale actuator command, posted "
              << postingAge(MOOSTime() - msg.GetTime()) << " (limit " << commandWatch.limit()
              << " s); the next ones are ignored silently until a fresh one." << std::endl;
  }
  return false;
}

void HullLink::putAtRest(AUVExecuteCommand& command) {
  const AUVExecuteCommand rest;
  command.thrust = rest.thrust;
  command.yaw = rest.yaw;
  command.depth = rest.depth;
  command.helm_top_angle = rest.helm_top_angle;
  command.helm_bottom_angle = rest.helm_bottom_angle;
  command.helm_left_angle = rest.helm_left_angle;
  command.helm_right_angle = rest.helm_right_angle;
}

bool HullLink::commandAtRest() const {
  AUVExecuteCommand now = executeCommand;
  AUVExecuteCommand rested = executeCommand;
  putAtRest(rested);
  std::array<uint8_t, kCommandFrameSize> nowFrame{};
  std::array<uint8_t, kCommandFrameSize> restFrame{};
  boardframes::writeCommandFrame(now, nowFrame.data());
  boardframes::writeCommandFrame(rested, restFrame.data());
  return nowFrame == restFrame;
}

void HullLink::restManualDuringOutage() {
  const double now = MOOSTime();
  if (IsConnected()) {
    busDownSince = -1;
    return;
  }
  // A clock set back during the outage starts the count again.
  if (busDownSince < 0 || now < busDownSince) busDownSince = now;
  const double limit = commandWatch.limit();
  if (!executeCommand.manual_mode || limit <= 0 || now - busDownSince <= limit) return;
  // No manual command can come while the bus is down: once at rest, it stays so.
  if (commandAtRest()) return;
  putAtRest(executeCommand);
  std::cerr << "The bus has been down for more than " << limit
            << " s in manual mode: sending the rest frame until the next manual drive command."
            << std::endl;
}

void HullLink::restStaleCommand() {
  // While the bus is up, manual driving is not timed: an operator's command holds until the
  // next.
  const double now = MOOSTime();
  if (executeCommand.manual_mode || !commandWatch.expired(now)) return;
  if (commandAtRest()) return;  // an all-stop that has aged: nothing to stop
  putAtRest(executeCommand);
  if (commandWatch.age(now) < 0) {
    std::cerr << "The last actuator command was posted more than " << commandWatch.limit()
              << " s ahead of the clock: sending the rest frame until the next one." << std::endl;
  } else {
    std::cerr << "No actuator command for more than " << commandWatch.limit()
              << " s: sending the rest frame until the next one." << std::endl;
  }
}
