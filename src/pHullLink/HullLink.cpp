#include "HullLink.h"

#include <cmath>
#include <iostream>
#include <system_error>

#include "Angles.h"
#include "CommandValues.h"
#include "DeviceMonitorRecord.h"
#include "Geodesy.h"
#include "JsonReadings.h"
#include "JsonText.h"
#include "OriginFile.h"

namespace {
constexpr int kConnectWaitMs = 200;  // bounded wait for the loopback handshake
constexpr int kReadWaitMs = 500;     // reader wake-up to notice the destructor
constexpr int kThrustLimit = 100;
constexpr int kAngleLimit = 30;
const char* const kDeviceMonitorVariable = "uDevice_monitor_fb";

bool reportParseFailure() {
  std::cerr << "Failed to parse JSON string." << std::endl;
  return false;
}

}  // namespace

HullLink::HullLink(hulllink::BoardEndpoint board) : boardEndpoint(std::move(board)) {}

HullLink::~HullLink() {
  stopReader();
}

bool HullLink::OnStartUp() {
  m_MissionReader.GetValue("llaOriginPath", llaOriginPath);
  loadOrigin();
  loadCommandTimeout();
  RegisterVariables();
  return true;
}

bool HullLink::OnConnectToServer() {
  RegisterVariables();
  return true;
}

template <float EstimatedState::*Field>
bool HullLink::takeNavigation(const CMOOSMsg& msg) {
  setNavigation(Field, msg.GetDouble());
  return true;
}

template <uint8_t AUVEmbedded::*Field>
bool HullLink::takeFaultByte(const CMOOSMsg& msg) {
  uint32_t bits = 0;
  if (!hulllink::lowBits32(msg.GetDouble(), bits)) return true;  // not finite: the byte stays
  std::lock_guard<std::mutex> guard(sharedStateLock);
  embeddedInfo.*Field = static_cast<uint8_t>(bits & 0xFF);
  return true;
}

const mailtable::Table<HullLink>& HullLink::inputs() {
  static const mailtable::Table<HullLink> table{
      {bus::NAV_X, &HullLink::takeNavigation<&EstimatedState::offsetEast>},
      {bus::NAV_Y, &HullLink::takeNavigation<&EstimatedState::offsetNorth>},
      {bus::NAV_Z, &HullLink::takeDown},
      {bus::NAV_LAT, &HullLink::takeLatitude},
      {bus::NAV_LONG, &HullLink::takeNavigation<&EstimatedState::currentLon>},
      {bus::NAV_SPEED, &HullLink::takeSpeed},
      {bus::NAV_DEPTH, &HullLink::takeNavigation<&EstimatedState::depth>},
      {bus::NAV_YAW, &HullLink::takeYaw},
      {bus::NAV_PITCH, &HullLink::takeNavigation<&EstimatedState::pitch>},
      {bus::Fault_LeakSensor, &HullLink::takeLeakMask},
      {bus::Fault_Battery, &HullLink::takeFaultByte<&AUVEmbedded::fault_battery>},
      {bus::Fault_EmergencyBattery, &HullLink::takeFaultByte<&AUVEmbedded::fault_emergencyBattery>},
      {bus::Fault_Thrust, &HullLink::takeFaultByte<&AUVEmbedded::fault_thrust>},
      {bus::uManual_drive_cmd, &HullLink::handleManualDrive},
      {bus::uMotion_control_cmd, &HullLink::handleMotionControl},
      {bus::uManual_enable_cmd, &HullLink::handleManualEnable},
      {bus::uMission_origin_cmd, &HullLink::handleMissionOrigin},
  };
  return table;
}

void HullLink::RegisterVariables() {
  inputs().subscribe(*this);
}

void HullLink::loadOrigin() {
  hulllink::MissionOrigin origin;
  {
    std::lock_guard<std::mutex> guard(sharedStateLock);
    origin = {estimatedState.referenceLon, estimatedState.referenceLat,
              estimatedState.referenceAltitude};
  }
  if (!hulllink::readOriginFile(llaOriginPath, origin)) {
    // An absent global value leaves its field as it was; values that give no position are
    // not used at all.
    double lon = origin.lon;
    double lat = origin.lat;
    double alt = origin.alt;
    m_MissionReader.GetValue("LongOrigin", lon);
    m_MissionReader.GetValue("LatOrigin", lat);
    m_MissionReader.GetValue("AltOrigin", alt);
    if (!hulllink::isValidOrigin(lon, lat, alt)) {
      std::cerr << "Ignored the mission file's origin (LongOrigin " << lon << ", LatOrigin " << lat
                << ", AltOrigin " << alt << "): not a position." << std::endl;
      return;
    }
    origin = {hulllink::toFloat(lon), hulllink::toFloat(lat), hulllink::toFloat(alt)};
  }
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.referenceLon = origin.lon;
  estimatedState.referenceLat = origin.lat;
  estimatedState.referenceAltitude = origin.alt;
}

void HullLink::loadCommandTimeout() {
  std::string text;
  if (!m_MissionReader.GetConfigurationParam(GetAppName(), hulllink::kCommandTimeoutKey, text))
    return;
  double seconds = commandWatch.limit();
  if (!hulllink::readCommandTimeout(text, seconds)) {
    std::cerr << "Ignored " << hulllink::kCommandTimeoutKey << " = " << text
              << ": not a number of seconds (0 or more); keeping " << commandWatch.limit() << "."
              << std::endl;
    return;
  }
  commandWatch.setLimit(seconds);
  if (seconds == 0)
    std::cerr << hulllink::kCommandTimeoutKey << " = 0: actuator commands are not timed."
              << std::endl;
}

bool HullLink::OnNewMail(MOOSMSG_LIST& NewMail) {
  // A message that fails ends only its own handling; the rest of the batch is still handled.
  bool allHandled = true;
  for (const CMOOSMsg& msg : NewMail) {
    if (!inputs().dispatch(*this, msg)) allHandled = false;
  }
  return allHandled;
}

void HullLink::setNavigation(float EstimatedState::*field, double value) {
  const float number = hulllink::toFloat(value);
  if (!std::isfinite(number)) return;  // not a number, or beyond float: the value stays
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.*field = number;
}

bool HullLink::takeLatitude(const CMOOSMsg& msg) {
  const double latitude = msg.GetDouble();
  if (!(std::fabs(latitude) <= 90.0)) return true;  // no latitude: the value stays
  setNavigation(&EstimatedState::currentLat, latitude);
  return true;
}

bool HullLink::takeDown(const CMOOSMsg& msg) {
  setNavigation(&EstimatedState::offsetDown, -msg.GetDouble());
  return true;
}

bool HullLink::takeYaw(const CMOOSMsg& msg) {
  const double yawRadians = msg.GetDouble();
  if (!(std::fabs(yawRadians) <= angles::kPi)) return true;  // outside, or NaN: the heading stays
  const float heading = hulllink::headingFromYaw(yawRadians);
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.yaw = heading;
  return true;
}

bool HullLink::takeSpeed(const CMOOSMsg& msg) {
  const double speed = msg.GetDouble();
  if (!std::isfinite(hulllink::toFloat(speed))) return true;  // the velocities stay
  std::lock_guard<std::mutex> guard(sharedStateLock);
  const double psi = angles::radiansFromDegrees(estimatedState.yaw);
  estimatedState.linearVelocityNorth = hulllink::toFloat(speed * std::cos(psi));
  estimatedState.linearVelocityEast = hulllink::toFloat(-speed * std::sin(psi));
  estimatedState.linearVelocityDown = 0;
  return true;
}

bool HullLink::takeLeakMask(const CMOOSMsg& msg) {
  uint32_t bits = 0;
  if (!hulllink::lowBits32(msg.GetDouble(), bits)) return true;  // not finite: the mask stays
  std::lock_guard<std::mutex> guard(sharedStateLock);
  embeddedInfo.fault_leakSensor = bits;
  return true;
}

bool HullLink::handleManualEnable(const CMOOSMsg& msg) {
  const double value = msg.GetDouble();
  const bool manual = value == 1.0;
  if (manual != executeCommand.manual_mode) {
    // The board must not keep driving on the other mode's last command.
    restActuators();
    commandWatch.forget();
  }
  executeCommand.drive_mode = manual ? 2 : 0xFF;
  executeCommand.manual_mode = manual;
  return true;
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
  executeCommand.thrust = convertIntToUchar(thrust, -kThrustLimit, kThrustLimit);
  executeCommand.helm_top_angle = convertIntToUchar(rudder, -kAngleLimit, kAngleLimit);
  executeCommand.helm_bottom_angle = executeCommand.helm_top_angle;
  executeCommand.helm_left_angle = convertIntToUchar(elevator, -kAngleLimit, kAngleLimit);
  executeCommand.helm_right_angle = executeCommand.helm_left_angle;
  commandWatch.taken(MOOSTime());
  sendCommandImage();
  return true;
}

void HullLink::restActuators() {
  executeCommand.thrust = 0;
  executeCommand.helm_top_angle = 0;
  executeCommand.helm_bottom_angle = 0;
  executeCommand.helm_left_angle = 0;
  executeCommand.helm_right_angle = 0;
}

void HullLink::restStaleCommand() {
  // Manual driving is not timed: an operator's command holds until the next.
  if (executeCommand.manual_mode || !commandWatch.expired(MOOSTime())) return;
  const AUVExecuteCommand& c = executeCommand;
  const bool atRest = c.thrust == 0 && c.helm_top_angle == 0 && c.helm_bottom_angle == 0 &&
                      c.helm_left_angle == 0 && c.helm_right_angle == 0;
  if (atRest) return;  // an all-stop that has aged: nothing to stop
  restActuators();
  std::cerr << "No actuator command for more than " << commandWatch.limit()
            << " s: sending the rest frame until the next one." << std::endl;
}

bool HullLink::handleMissionOrigin(const CMOOSMsg& msg) {
  const std::string text = msg.GetString();
  Json::Value command;
  double lon = 0;
  double lat = 0;
  double alt = 0;
  std::string task;
  if (!jsontext::parseJsonObject(text, command) ||
      !jsontext::readNumberMember(command, "lon", lon) ||
      !jsontext::readNumberMember(command, "lat", lat) ||
      !jsontext::readNumberMember(command, "alt", alt) ||
      !jsontext::readTextMember(command, "task", task) || !hulllink::isValidOrigin(lon, lat, alt))
    return reportParseFailure();
  const hulllink::MissionOrigin origin{hulllink::toFloat(lon), hulllink::toFloat(lat),
                                       hulllink::toFloat(alt)};
  {
    std::lock_guard<std::mutex> guard(sharedStateLock);
    estimatedState.referenceAltitude = origin.alt;
    estimatedState.referenceLat = origin.lat;
    estimatedState.referenceLon = origin.lon;
  }
  if (!hulllink::writeOriginFile(llaOriginPath, origin, task))
    std::cerr << "Failed to write the origin file \"" << llaOriginPath << "\"." << std::endl;
  return true;
}

bool HullLink::Iterate() {
  restStaleCommand();
  if (connectionLost) dropLostConnection();
  if (!ensureConnected()) return false;
  sendCommandImage();
  return true;
}

bool HullLink::ensureConnected() {
  if (tcpSockFD == -1) {
    tcpSockFD = socketio::openStream();
    if (tcpSockFD == -1) return false;
    socketio::setSendBuffer(tcpSockFD, static_cast<int>(kBoardQueueBytes));
  }
  if (tcpConnectRet == -1) {
    const std::optional<socketio::Endpoint> board =
        socketio::Endpoint::parse(boardEndpoint.ipv4, boardEndpoint.port);
    tcpConnectRet = board && socketio::connectWithin(tcpSockFD, *board, kConnectWaitMs) ? 0 : -1;
    if (tcpConnectRet == -1) {
      // A failed connect leaves the socket unusable: start the next attempt with a fresh one.
      socketio::closeSocket(tcpSockFD);
      tcpSockFD = -1;
      return false;
    }
    frameWriter.reset();
    connectionLost = false;
    readerStopping = false;
    if (readerThread.joinable()) readerThread.join();  // one reader at a time
    try {
      readerThread = std::thread(&HullLink::tcpProcessThread, this);
    } catch (const std::system_error&) {
      socketio::closeSocket(tcpSockFD);
      tcpSockFD = -1;
      tcpConnectRet = -1;
      return false;
    }
  }
  return true;
}

void HullLink::dropLostConnection() {
  if (readerThread.joinable()) readerThread.join();
  socketio::closeSocket(tcpSockFD);
  tcpSockFD = -1;
  tcpConnectRet = -1;
  frameWriter.reset();
  connectionLost = false;
  std::cerr << "Board connection lost; reconnecting." << std::endl;
}

void HullLink::stopReader() {
  readerStopping = true;
  if (readerThread.joinable()) {
    socketio::shutdownSocket(tcpSockFD);
    readerThread.join();
  }
  socketio::closeSocket(tcpSockFD);
  tcpSockFD = -1;
  tcpConnectRet = -1;
}

void HullLink::sendCommandImage() {
  if (serializeMessage(tcpSendBuffer.data()) != 0) return;
  if (tcpSockFD == -1 || tcpConnectRet != 0 || connectionLost) return;
  const auto result = frameWriter.write(tcpSockFD, tcpSendBuffer.data(), executeCommand.size);
  if (result == socketio::FrameWriter::Result::Dropped) ++framesSkipped;
  if (result == socketio::FrameWriter::Result::Failed) {
    // The reader wakes on the shut connection and ends; the next step reconnects.
    connectionLost = true;
    socketio::shutdownSocket(tcpSockFD);
  }
}

void HullLink::tcpProcessThread() {
  const int fd = tcpSockFD;
  try {
    while (!readerStopping) {
      size_t count = 0;
      const socketio::Read result = socketio::readWithin(
          fd, tcpReceiveBuffer.data(), tcpReceiveBuffer.size(), kReadWaitMs, &count);
      if (result == socketio::Read::Closed) break;
      if (result == socketio::Read::Idle) continue;
      // The bytes are not decoded: each read only triggers a record of the current state.
      Json::Value record;
      Notify(kDeviceMonitorVariable, convertEmbeddedFormat(record));
    }
  } catch (const std::exception&) {
    // Nothing may leave the thread; the link is treated as lost.
  }
  connectionLost = true;
}

int HullLink::serializeMessage(uint8_t* buffer) {
  const size_t written = boardframes::writeCommandFrame(executeCommand, buffer);
  return written == executeCommand.size ? 0 : -1;
}

int HullLink::parseMessage(const uint8_t* buffer, int length) {
  if (buffer == nullptr || length < static_cast<int>(kTelemetryFrameSize)) return -1;
  AUVEmbedded decoded;
  boardframes::readTelemetryFrame(buffer, static_cast<size_t>(length), decoded);
  std::lock_guard<std::mutex> guard(sharedStateLock);
  embeddedInfo = decoded;
  return 0;
}

uint8_t HullLink::convertIntToUchar(int value, int min, int max) {
  return boardframes::convertIntToUchar(value, min, max);
}

std::string HullLink::convertEmbeddedFormat(Json::Value& record) {
  EstimatedState state;
  AUVEmbedded embedded;
  {
    std::lock_guard<std::mutex> guard(sharedStateLock);
    state = estimatedState;
    embedded = embeddedInfo;
  }
  return hulllink::buildDeviceMonitorRecord(state, embedded, record);
}

EstimatedState HullLink::estimatedStateSnapshot() const {
  std::lock_guard<std::mutex> guard(sharedStateLock);
  return estimatedState;
}

AUVEmbedded HullLink::embeddedInfoSnapshot() const {
  std::lock_guard<std::mutex> guard(sharedStateLock);
  return embeddedInfo;
}

void HullLink::ConvertLLAToENU(std::vector<double> origin, std::vector<double> lla,
                               std::vector<double>& enu) {
  geodesy::ConvertLLAToENU(origin, lla, enu);
}

void HullLink::ConvertENUToLLA(std::vector<double> origin, std::vector<double> enu,
                               std::vector<double>& lla) {
  geodesy::ConvertENUToLLA(origin, enu, lla);
}

void HullLink::ConvertLLAToNED(std::vector<double> origin, std::vector<double> lla,
                               std::vector<double>& ned) {
  geodesy::ConvertLLAToNED(origin, lla, ned);
}

void HullLink::ConvertNEDToLLA(std::vector<double> origin, std::vector<double> ned,
                               std::vector<double>& lla) {
  geodesy::ConvertNEDToLLA(origin, ned, lla);
}
