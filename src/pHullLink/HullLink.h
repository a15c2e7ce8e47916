// The board link: turns actuator and manual-driving commands into command frames for the
// embedded control board (TCP 127.0.0.1:8001), writes the current frame on every step, also while
// the bus is down (the rest frame once motion control's command, by its posting time, is older
// than the block key CommandTimeout, and in manual mode once the bus has been down that long),
// writes the rest frame before it closes the board connection on a stop signal or a quit, posts
// a device-monitor record for every block of bytes the board sends, and keeps the mission origin
// and its file.
#pragma once

#include <json/json.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "BoardFrames.h"
#include "CommandWatch.h"
#include "EstimatedState.h"
#include "MailTable.h"
#include "SocketIo.h"
#include "moos/MOOSApp.h"

namespace hulllink {
// Where the board listens.
struct BoardEndpoint {
  std::string ipv4 = "127.0.0.1";
  uint16_t port = 8001;
};
}  // namespace hulllink

class HullLink : public CMOOSApp {
 public:
  // At most this many bytes of frames wait in the connection for a board that does not read
  // (about 50 frames); beyond that a frame is left out, so the board never gets old commands.
  static constexpr size_t kBoardQueueBytes = 50 * kCommandFrameSize;

  // The board's address is fixed in production; tests pass another one.
  explicit HullLink(hulllink::BoardEndpoint board = hulllink::BoardEndpoint());
  ~HullLink() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;

  // Subscribes to the inputs of the input table, in its order.
  void RegisterVariables();
  // Body of the reader thread: one device-monitor record per successful read, until the
  // connection closes or fails, or the application object is being destroyed.
  void tcpProcessThread();

  // Frame codec (the layouts and the conversions are boardframes::, shared with the board
  // emulator).
  int serializeMessage(uint8_t* buffer);
  // Decodes one telemetry frame into embeddedInfo; -1 (nothing decoded) below 59 bytes, else 0.
  int parseMessage(const uint8_t* buffer, int length);
  uint8_t convertIntToUchar(int value, int min, int max);

  // Device-monitor record from a consistent snapshot of the state; fills `record` in place.
  std::string convertEmbeddedFormat(Json::Value& record);

  // Read-only views for tests and diagnostics.
  EstimatedState estimatedStateSnapshot() const;
  AUVEmbedded embeddedInfoSnapshot() const;
  const AUVExecuteCommand& commandImage() const { return executeCommand; }
  int boardSocket() const { return tcpSockFD; }
  // Frames left out because the board's connection was full.
  uint32_t skippedFrames() const { return framesSkipped; }
  int boardConnectResult() const { return tcpConnectRet; }
  const std::string& originPath() const { return llaOriginPath; }
  // Age limit of the actuator command in seconds (0: not timed).
  double commandTimeout() const { return commandWatch.limit(); }

 private:
  // The 17 bus inputs with their handlers, in subscription order.
  static const mailtable::Table<HullLink>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;

  // Input handlers; false when the message was refused (the batch goes on regardless).
  // Navigation and fault masks (HullLinkNavigation.cpp): each stores one value.
  template <float EstimatedState::*Field>
  bool takeNavigation(const CMOOSMsg& msg) {
    setNavigation(Field, msg.GetDouble());
    return true;
  }
  template <uint8_t AUVEmbedded::*Field>
  bool takeFaultByte(const CMOOSMsg& msg) {
    setFaultByte(Field, msg.GetDouble());
    return true;
  }
  bool takeDownOffset(const CMOOSMsg& msg);
  bool takeLatitude(const CMOOSMsg& msg);
  bool takeSpeed(const CMOOSMsg& msg);
  bool takeYaw(const CMOOSMsg& msg);
  bool takeLeakMask(const CMOOSMsg& msg);
  // The value into the field, unless it is not finite (or beyond float); under the lock.
  void setNavigation(float EstimatedState::*field, double value);
  // The low 8 bits of the value truncated toward zero, unless it is not finite; under the lock.
  void setFaultByte(uint8_t AUVEmbedded::*field, double value);

  // Drive commands (HullLinkCommands.cpp): they change the command image.
  bool handleManualDrive(const CMOOSMsg& msg);
  bool handleMotionControl(const CMOOSMsg& msg);
  bool handleManualEnable(const CMOOSMsg& msg);
  void loadCommandTimeout();
  // The rest frame's fields into `command`: those of the constructor's command (thrust 0,
  // heading, depth and the four angles 0); drive mode, manual mode and enable bytes untouched.
  static void putAtRest(AUVExecuteCommand& command);
  bool commandAtRest() const;
  // Puts the actuators at rest, with one line, when the last actuator command is stale.
  void restStaleCommand();
  // In manual mode, puts the actuators at rest, with one line, once the bus has been down longer
  // than the command limit: manual commands come through the bus, so nobody could change them.
  void restManualDuringOutage();
  // An actuator command too old (or too far ahead of the clock) when it came: not taken, one
  // line for the first of a run; false (the command refused).
  bool refuseStaleCommand(const CMOOSMsg& msg);
  // Prints the parse failure of a JSON command on standard error; false (the command refused).
  static bool reportParseFailure();

  // The mission origin (HullLinkOrigin.cpp): from the origin file or the mission file at
  // start-up, then from each mission origin command, which also rewrites the file.
  bool handleMissionOrigin(const CMOOSMsg& msg);
  void loadOrigin();

  // The board connection (HullLink.cpp).
  // Serializes the command image and writes it to the board when connected.
  void sendCommandImage();
  // Makes the socket and the connection, one stage per call; false while not connected.
  bool ensureConnected();
  // After the reader saw the connection end: joins it, closes the socket, resets both fields.
  void dropLostConnection();
  // The rest frame to the board, waiting a little for a board that reads slowly, before the
  // connection is closed for good.
  void sendRestFrameBeforeClosing();
  void stopReader();

  EstimatedState estimatedState;
  int tcpSockFD = -1;      // -1: no socket
  int tcpConnectRet = -1;  // -1: not connected, 0: connected
  std::array<uint8_t, 65535> tcpReceiveBuffer{};
  std::array<uint8_t, 65535> tcpSendBuffer{};
  AUVEmbedded embeddedInfo;
  AUVExecuteCommand executeCommand;
  std::string llaOriginPath;
  uint32_t framesSkipped = 0;
  hulllink::CommandWatch commandWatch;
  double busDownSince = -1;  // MOOSTime when the bus was first seen down; -1 while it is up

  // Guards estimatedState and embeddedInfo, which the reader thread reads.
  mutable std::mutex sharedStateLock;
  hulllink::BoardEndpoint boardEndpoint;
  socketio::FrameWriter frameWriter{kBoardQueueBytes};
  std::thread readerThread;
  std::atomic<bool> readerStopping{false};
  std::atomic<bool> connectionLost{false};
};
