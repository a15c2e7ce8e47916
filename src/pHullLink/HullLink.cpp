// The board link's life cycle, its input table and dispatch, the step, and the board connection
// with its reader thread. The input handlers are in HullLinkNavigation.cpp, HullLinkCommands.cpp
// and HullLinkOrigin.cpp.
#include "HullLink.h"

#include <poll.h>

#include <chrono>
#include <iostream>
#include <system_error>

#include "DeviceMonitorRecord.h"

namespace {
constexpr int kConnectWaitMs = 200;        // bounded wait for the loopback handshake
constexpr int kReadWaitMs = 500;           // reader wake-up to notice the destructor
constexpr double kLastFrameSeconds = 1.0;  // for a board that reads the last frame slowly
}  // namespace

HullLink::HullLink(hulllink::BoardEndpoint board) : boardEndpoint(std::move(board)) {
  // The board must go on getting frames while the bus is down: the current command, and the
  // rest frame once it has aged.
  SetIterateWithoutComms(true);
  // SIGINT and SIGTERM end the run loop instead of the process, so the destructor rests the
  // board: a real board may go on driving with the last frame it got.
  SetStopOnSignal(true);
}

HullLink::~HullLink() {
  sendRestFrameBeforeClosing();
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

const mailtable::Table<HullLink>& HullLink::inputs() {
  static const mailtable::Table<HullLink> table{
      {bus::NAV_X, &HullLink::takeNavigation<&EstimatedState::offsetEast>},
      {bus::NAV_Y, &HullLink::takeNavigation<&EstimatedState::offsetNorth>},
      {bus::NAV_Z, &HullLink::takeDownOffset},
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

bool HullLink::OnNewMail(MOOSMSG_LIST& NewMail) {
  // A message that fails ends only its own handling; the rest of the batch is still handled.
  bool allHandled = true;
  for (const CMOOSMsg& msg : NewMail) {
    if (!inputs().dispatch(*this, msg, takenPostings)) allHandled = false;
  }
  return allHandled;
}

bool HullLink::Iterate() {
  restStaleCommand();
  restManualDuringOutage();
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

void HullLink::sendRestFrameBeforeClosing() {
  putAtRest(executeCommand);
  if (serializeMessage(tcpSendBuffer.data()) != 0) return;
  if (tcpSockFD == -1 || tcpConnectRet != 0 || connectionLost) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until =
      Clock::now() +
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kLastFrameSeconds));
  auto msLeft = [until] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  };
  // The rest of a frame that went out in part first, so that the board reads whole frames.
  while (frameWriter.pendingBytes() > 0) {
    if (!frameWriter.flush(tcpSockFD)) return;
    if (frameWriter.pendingBytes() == 0) break;
    if (msLeft() <= 0) return;
    socketio::waitFor(tcpSockFD, POLLOUT, static_cast<int>(msLeft()));
  }
  if (socketio::writeWithin(tcpSockFD, tcpSendBuffer.data(), executeCommand.size,
                            static_cast<double>(msLeft()) / 1000.0))
    std::cerr << "Stopping: the rest frame went to the board." << std::endl;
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
      Notify(bus::uDevice_monitor_fb.name, convertEmbeddedFormat(record));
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
