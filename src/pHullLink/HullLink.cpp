#include "HullLink.h"

#include <cmath>
#include <iostream>
#include <system_error>

#include "CommandValues.h"
#include "DeviceMonitorRecord.h"
#include "Geodesy.h"
#include "JsonText.h"
#include "OriginFile.h"

using hulllink::ReadResult;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kConnectWaitMs = 200;  // bounded wait for the loopback handshake
constexpr int kReadWaitMs = 500;     // reader wake-up to notice the destructor
constexpr int kThrustLimit = 100;
constexpr int kAngleLimit = 30;
const char* const kDeviceMonitorVariable = "uDevice_monitor_fb";

bool reportParseFailure() {
  std::cerr << "Failed to parse JSON string." << std::endl;
  return false;
}

bool isValidOrigin(double lon, double lat, double alt) {
  return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lat) <= 90.0 &&
         std::fabs(lon) <= 180.0 && std::isfinite(hulllink::toFloat(alt));
}
}  // namespace

HullLink::HullLink(hulllink::BoardEndpoint board) : boardEndpoint(std::move(board)) {}

HullLink::~HullLink() {
  stopReader();
}

bool HullLink::OnStartUp() {
  m_MissionReader.GetValue("llaOriginPath", llaOriginPath);
  loadOrigin();
  RegisterVariables();
  return true;
}

bool HullLink::OnConnectToServer() {
  RegisterVariables();
  return true;
}

void HullLink::RegisterVariables() {
  static const char* const kInputs[] = {"NAV_X",
                                        "NAV_Y",
                                        "NAV_Z",
                                        "NAV_LAT",
                                        "NAV_LONG",
                                        "NAV_SPEED",
                                        "NAV_DEPTH",
                                        "NAV_YAW",
                                        "NAV_PITCH",
                                        "Fault_LeakSensor",
                                        "Fault_Battery",
                                        "Fault_EmergencyBattery",
                                        "Fault_Thrust",
                                        "uManual_drive_cmd",
                                        "uMotion_control_cmd",
                                        "uManual_enable_cmd",
                                        "uMission_origin_cmd"};
  for (const char* name : kInputs) Register(name, 0);
}

void HullLink::loadOrigin() {
  hulllink::MissionOrigin origin;
  {
    std::lock_guard<std::mutex> guard(sharedStateLock);
    origin = {estimatedState.referenceLon, estimatedState.referenceLat,
              estimatedState.referenceAltitude};
  }
  if (!hulllink::readOriginFile(llaOriginPath, origin)) {
    // An absent global value leaves its field as it was.
    m_MissionReader.GetValue("LongOrigin", origin.lon);
    m_MissionReader.GetValue("LatOrigin", origin.lat);
    m_MissionReader.GetValue("AltOrigin", origin.alt);
  }
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.referenceLon = origin.lon;
  estimatedState.referenceLat = origin.lat;
  estimatedState.referenceAltitude = origin.alt;
}

bool HullLink::OnNewMail(MOOSMSG_LIST& NewMail) {
  // A message that fails ends only its own handling; the rest of the batch is still handled.
  bool allHandled = true;
  for (const CMOOSMsg& msg : NewMail) {
    if (!handleMessage(msg)) allHandled = false;
  }
  return allHandled;
}

bool HullLink::handleMessage(const CMOOSMsg& msg) {
  const std::string& key = msg.GetKey();
  const double value = msg.GetDouble();
  if (key == "NAV_YAW") {
    handleYaw(value);
  } else if (key == "NAV_SPEED") {
    handleSpeed(value);
  } else if (key == "uManual_enable_cmd") {
    return handleManualEnable(value);
  } else if (key == "uManual_drive_cmd") {
    return handleManualDrive(msg.GetString());
  } else if (key == "uMotion_control_cmd") {
    return handleMotionControl(msg.GetString());
  } else if (key == "uMission_origin_cmd") {
    return handleMissionOrigin(msg.GetString());
  } else if (key == "Fault_LeakSensor" || key == "Fault_Battery" ||
             key == "Fault_EmergencyBattery" || key == "Fault_Thrust") {
    handleFault(key, value);
  } else {
    const float number = hulllink::toFloat(value);
    std::lock_guard<std::mutex> guard(sharedStateLock);
    if (key == "NAV_X") {
      estimatedState.offsetEast = number;
    } else if (key == "NAV_Y") {
      estimatedState.offsetNorth = number;
    } else if (key == "NAV_Z") {
      estimatedState.offsetDown = -number;
    } else if (key == "NAV_LAT") {
      estimatedState.currentLat = number;
    } else if (key == "NAV_LONG") {
      estimatedState.currentLon = number;
    } else if (key == "NAV_DEPTH") {
      estimatedState.depth = number;
    } else if (key == "NAV_PITCH") {
      estimatedState.pitch = number;
    }
  }
  return true;
}

void HullLink::handleYaw(double yawRadians) {
  if (!(std::fabs(yawRadians) <= kPi)) return;  // also drops NaN
  const float heading = hulllink::headingFromYaw(yawRadians);
  std::lock_guard<std::mutex> guard(sharedStateLock);
  estimatedState.yaw = heading;
}

void HullLink::handleSpeed(double speed) {
  std::lock_guard<std::mutex> guard(sharedStateLock);
  const double psi = estimatedState.yaw * kPi / 180.0;
  estimatedState.linearVelocityNorth = hulllink::toFloat(speed * std::cos(psi));
  estimatedState.linearVelocityEast = hulllink::toFloat(-speed * std::sin(psi));
  estimatedState.linearVelocityDown = 0;
}

void HullLink::handleFault(const std::string& key, double value) {
  uint32_t bits = 0;
  if (!hulllink::lowBits32(value, bits)) return;
  const auto lowByte = static_cast<uint8_t>(bits & 0xFF);
  std::lock_guard<std::mutex> guard(sharedStateLock);
  if (key == "Fault_LeakSensor") {
    embeddedInfo.fault_leakSensor = bits;
  } else if (key == "Fault_Battery") {
    embeddedInfo.fault_battery = lowByte;
  } else if (key == "Fault_EmergencyBattery") {
    embeddedInfo.fault_emergencyBattery = lowByte;
  } else {
    embeddedInfo.fault_thrust = lowByte;
  }
}

bool HullLink::handleManualEnable(double value) {
  const bool manual = value == 1.0;
  if (manual != executeCommand.manual_mode) {
    // The board must not keep driving on the other mode's last command.
    executeCommand.thrust = 0;
    executeCommand.helm_top_angle = 0;
    executeCommand.helm_bottom_angle = 0;
    executeCommand.helm_left_angle = 0;
    executeCommand.helm_right_angle = 0;
  }
  executeCommand.drive_mode = manual ? 2 : 0xFF;
  executeCommand.manual_mode = manual;
  return true;
}

bool HullLink::handleManualDrive(const std::string& text) {
  if (!executeCommand.manual_mode) return true;  // ignored outside manual mode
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

bool HullLink::handleMotionControl(const std::string& text) {
  if (executeCommand.manual_mode) return false;  // manual driving has the actuators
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
  sendCommandImage();
  return true;
}

bool HullLink::handleMissionOrigin(const std::string& text) {
  Json::Value command;
  double lon = 0;
  double lat = 0;
  double alt = 0;
  std::string task;
  if (!jsontext::parseJsonObject(text, command) ||
      !jsontext::readNumberMember(command, "lon", lon) ||
      !jsontext::readNumberMember(command, "lat", lat) ||
      !jsontext::readNumberMember(command, "alt", alt) ||
      !jsontext::readTextMember(command, "task", task) || !isValidOrigin(lon, lat, alt))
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
  if (connectionLost) dropLostConnection();
  if (!ensureConnected()) return false;
  sendCommandImage();
  return true;
}

bool HullLink::ensureConnected() {
  if (tcpSockFD == -1) {
    tcpSockFD = hulllink::openBoardSocket();
    if (tcpSockFD == -1) return false;
  }
  if (tcpConnectRet == -1) {
    tcpConnectRet = hulllink::connectBoardSocket(tcpSockFD, boardEndpoint, kConnectWaitMs);
    if (tcpConnectRet == -1) {
      // A failed connect leaves the socket unusable: start the next attempt with a fresh one.
      hulllink::closeBoardSocket(tcpSockFD);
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
      hulllink::closeBoardSocket(tcpSockFD);
      tcpSockFD = -1;
      tcpConnectRet = -1;
      return false;
    }
  }
  return true;
}

void HullLink::dropLostConnection() {
  if (readerThread.joinable()) readerThread.join();
  hulllink::closeBoardSocket(tcpSockFD);
  tcpSockFD = -1;
  tcpConnectRet = -1;
  frameWriter.reset();
  connectionLost = false;
  std::cerr << "Board connection lost; reconnecting." << std::endl;
}

void HullLink::stopReader() {
  readerStopping = true;
  if (readerThread.joinable()) {
    hulllink::shutdownBoardSocket(tcpSockFD);
    readerThread.join();
  }
  hulllink::closeBoardSocket(tcpSockFD);
  tcpSockFD = -1;
  tcpConnectRet = -1;
}

void HullLink::sendCommandImage() {
  if (serializeMessage(tcpSendBuffer.data()) != 0) return;
  if (tcpSockFD == -1 || tcpConnectRet != 0 || connectionLost) return;
  const auto result = frameWriter.write(tcpSockFD, tcpSendBuffer.data(), executeCommand.size);
  if (result == hulllink::FrameWriter::Result::Failed) {
    // The reader wakes on the shut connection and ends; the next step reconnects.
    connectionLost = true;
    hulllink::shutdownBoardSocket(tcpSockFD);
  }
}

void HullLink::tcpProcessThread() {
  const int fd = tcpSockFD;
  try {
    while (!readerStopping) {
      size_t count = 0;
      const ReadResult result = hulllink::readBoardSocket(
          fd, tcpReceiveBuffer.data(), tcpReceiveBuffer.size(), kReadWaitMs, &count);
      if (result == ReadResult::Closed) break;
      if (result == ReadResult::Idle) continue;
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
