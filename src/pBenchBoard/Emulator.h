// The board emulator: plays the vehicle's control board for the board link (TCP server on
// 127.0.0.1:8001) and bridges to an external vehicle simulation over UDP. Each step sends the
// simulation the actuator commands of the last command frame and the helm's set-points, and,
// while a board link is connected, writes it one telemetry frame of the simulated state.
//
// Threads: the application thread (mail, steps, report), the receive thread (state
// datagrams), the connect thread (listener set-up and the accepts) and the reader thread
// (command frames of the current client). The destructor asks all three workers to quit and
// joins them before anything they use goes away.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "AUVCmd.h"
#include "MailTable.h"
#include "SimDatagrams.h"
#include "SimulatedVehicle.h"
#include "SimulationPeer.h"
#include "_870server.h"
#include "appcast/AppCastingMOOSApp.h"
#include "moos/MOOSThread.h"
#include "moos/XPCUdpSocket.h"

class Emulator : public AppCastingMOOSApp {
 public:
  static constexpr int kBoardPort = 8001;

  // `board_port` is the TCP port served to the board link (tests pass 0 for a free port).
  explicit Emulator(int board_port = kBoardPort);
  ~Emulator() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& mail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;
  bool buildReport() override;

  // Read-back for tests.
  int boardPort() const { return p_870server_1.listeningPort(); }
  bool isServing() const { return _870ServerThread.IsThreadRunning(); }
  uint32_t commandReadCount() const { return p_870server_1.readCount(); }
  uint32_t skippedTelemetryFrames() const { return p_870server_1.skippedFrames(); }
  AUVCmd lastCommand() const { return p_870server_1.lastCommand(); }
  simdatagrams::CommandSlots sentSlots() const { return sendBuf; }
  bool simulationSocketOpen() const { return udp != nullptr; }

 private:
  // The six set-point inputs with their handlers, in subscription order.
  static const mailtable::Table<Emulator>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  void registerVariables();
  // A helm set-point (depth, heading, speed) goes to its slot of the command datagram.
  template <simdatagrams::CommandSlot Slot>
  bool takeSetPoint(const CMOOSMsg& msg) {
    if (msg.IsDouble()) sendBuf[Slot] = msg.GetDouble();
    return true;
  }

  // The simulation side (receive thread, but the socket's opening and the sends).
  void openSimulationSocket();
  // The receive thread's loop: takes state datagrams until a quit is requested.
  bool receiveUdpDate();
  void takeStateDatagram(const uint8_t* bytes, int length, const std::string& sender);
  void resolveSimulationIfDue();
  void sendCommandDatagram();

  // The board side: fills the next telemetry frame's fields from the simulated vehicle.
  void set870Info(const uuv& state);
  // The connect thread's body: the listener, then one board link at a time.
  void _870Connect();
  [[noreturn]] static void exitOnServerFailure(const std::string& failure);
  void setConnectText(const char* text);

  // Thread entry points: the receive loop, the connect thread, the command-frame reader.
  static bool _ListenCB(void* emulator);
  static bool _Connect(void* emulator);
  static bool _ListenHLK(void* emulator);

  // Settings.
  long local_port = 8080;                 // LOCAL_PORT
  long matalb_port = 8085;                // MATLAB_PORT: the simulation's port
  std::string matlab_host = "127.0.0.1";  // MATLAB_HOST
  const int m_board_port;

  std::unique_ptr<XPCUdpSocket> udp;  // absent when it could not be opened

  simdatagrams::CommandSlots sendBuf{};  // the outgoing command datagram (application thread)

  // The board side; it guards its own shared state (client, last command, counters).
  _870server p_870server_1;

  mutable std::mutex m_lock;               // guards the four members below, shared with the workers
  simdatagrams::StateValues receiveBuf{};  // the last state datagram as received
  uuv remus100;                            // the same, scaled for the telemetry frame
  std::string isConnect;                   // connection status shown in the report
  benchboard::SimulationPeer m_peer;       // written by start-up and the receive thread

  // Declared last, so that even without the destructor's stops they end first.
  CMOOSThread receiveThread;
  CMOOSThread _870ServerThread;
  CMOOSThread _870ConnectThread;
};
