/*
 * Bridges a board link and a UDP simulation. OnStartUp reads the settings, resolves the simulation
 * host, opens the UDP socket and starts the receive and connect threads. The receive thread
 * decodes 120-byte state datagrams from that host into receiveBuf and remus100. The connect thread
 * starts the board server and accepts one client at a time, running a reader thread for each.
 * Iterate copies the last command frame's actuators into sendBuf, posts telemetry built from the
 * newest state, and sends the command datagram. m_lock guards everything the threads share: the
 * peer, receiveBuf, remus100 and isConnect.
 */
#include "Emulator.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "ActuatorDecoding.h"
#include "EmulatorSettings.h"
#include "SocketIo.h"
#include "TelemetryFill.h"
#include "mbutil/MBUtils.h"

namespace {

// Bounds how long the receive thread can go without seeing a quit request or a due re-resolution.
constexpr int kReceiveWaitMs = 100;
// The pause after a failed receive, and between checks while a board client is being served.
constexpr auto kWorkerPause = std::chrono::milliseconds(50);
constexpr int kServerFailureStatus = 255;

constexpr char kLocalPortWarning[] = "Local port Open Field";
constexpr char kBadFrameWarning[] = "Command frame with a bad CRC dropped";
constexpr char kWrongSizeWarning[] = "State datagram of other than 120 bytes dropped";
constexpr char kForeignSenderWarning[] = "State datagram not from MATLAB_HOST dropped";
constexpr char kSendWarning[] = "Command datagram could not be sent";

std::string unresolvedWarning(const std::string& host) {
  return "MATLAB_HOST does not resolve: " + host;
}

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Emulator::Emulator(int board_port) : m_board_port(board_port) {
  // Threads are only prepared here. OnStartUp starts the receive and connect threads, and the
  // connect thread starts the reader for each client.
  receiveThread.Initialise(&Emulator::_ListenCB, this);
  _870ConnectThread.Initialise(&Emulator::_Connect, this);
  _870ServerThread.Initialise(&Emulator::_ListenHLK, this);
}

Emulator::~Emulator() {
  // The connect thread starts readers, so it stops first; then the reader and the receiver.
  _870ConnectThread.Stop();
  _870ServerThread.Stop();
  receiveThread.Stop();
}

bool Emulator::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();

  STRING_LIST lines;
  m_MissionReader.GetConfiguration(GetAppName(), lines);
  // The settings reader prints to std::cout and returns its warnings, which are reported here.
  const benchboard::EmulatorSettingsRead read = benchboard::readEmulatorSettings(lines, std::cout);
  std::cout.flush();
  for (const std::string& warning : read.config_warnings) reportConfigWarning(warning);
  for (const std::string& line : read.unhandled_lines) reportUnhandledConfigWarning(line);
  matlab_host = read.settings.matlab_host;
  matalb_port = read.settings.matalb_port;
  local_port = read.settings.local_port;

  // The peer is set before any thread starts, under the lock, because the receive thread reads it
  // and resolves it again. While the address is empty no command datagram is sent.
  const std::string address = socketio::resolveIPv4(matlab_host);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_peer = benchboard::SimulationPeer(matlab_host);
    m_peer.setResolved(address, steadySeconds(), benchboard::localNetworks());
  }
  if (address.empty()) reportRunWarning(unresolvedWarning(matlab_host));

  openSimulationSocket();
  // The receive thread runs only when the socket opened. The board side starts either way.
  if (udp) receiveThread.Start();
  _870ConnectThread.Start();
  return true;
}

bool Emulator::OnConnectToServer() {
  registerVariables();
  return true;
}

const mailtable::Table<Emulator>& Emulator::inputs() {
  // The actuator set-points are not read, and a set-point posted as text carries no number:
  // postings of either kind are taken in silence. The actuator set-points have no handler: the
  // actuator slots come from the command frames.
  static const mailtable::Table<Emulator> table{
      {bus::anyKind(bus::DESIRED_RUDDER)},
      {bus::anyKind(bus::DESIRED_THRUST)},
      {bus::anyKind(bus::DESIRED_ELEVATOR)},
      {bus::anyKind(bus::DESIRED_DEPTH), &Emulator::takeSetPoint<simdatagrams::kSlotDepth>},
      {bus::anyKind(bus::DESIRED_HEADING), &Emulator::takeSetPoint<simdatagrams::kSlotHeading>},
      {bus::anyKind(bus::DESIRED_SPEED), &Emulator::takeSetPoint<simdatagrams::kSlotSpeed>},
  };
  return table;
}

void Emulator::registerVariables() {
  AppCastingMOOSApp::RegisterVariables();
  // Runs on each connection to the server, after the base class has registered its own variables.
  inputs().subscribe(*this);
}

bool Emulator::OnNewMail(MOOSMSG_LIST& mail) {
  AppCastingMOOSApp::OnNewMail(mail);
  for (const CMOOSMsg& msg : mail) inputs().dispatch(*this, msg, takenPostings);
  return true;
}

bool Emulator::Iterate() {
  AppCastingMOOSApp::Iterate();
  // The reader thread runs only while a board client is connected.
  if (_870ServerThread.IsThreadRunning()) {
    benchboard::setActuatorSlots(p_870server_1.lastCommand(), sendBuf);
    uuv state;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // The state is copied under the lock so that the telemetry is built without holding it.
      state = remus100;
    }
    set870Info(state);
    p_870server_1.postInfo();
    setConnectText(" 870 Server...");
  } else {
    // Without a board link the actuators are at rest, not at a former link's last command.
    benchboard::setActuatorSlots(AUVCmd(), sendBuf);
    setConnectText("No 870 Connect...");
  }
  // Sent on every iteration, whether or not the board link is up.
  sendCommandDatagram();
  // PostReport calls buildReport to fill the appcast.
  PostReport("");
  return true;
}

bool Emulator::buildReport() {
  using namespace simdatagrams;  // the slot and value indices
  StateValues received;
  std::string connect_text;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A snapshot taken under the lock, because the receive thread writes receiveBuf and the
    // connect threads write isConnect.
    received = receiveBuf;
    connect_text = isConnect;
  }
  auto one = [&](size_t index) { return doubleToStringX(received[index], 1); };
  auto two = [&](size_t index) { return doubleToStringX(received[index], 2); };
  auto five = [&](size_t index) { return doubleToStringX(received[index], 5); };

  m_msgs << "MATLAB      : " << matlab_host << " : " << matalb_port << "\n";
  m_msgs << "LOCAL       : " << local_port << "\n";
  m_msgs << "_870 Connect: " << connect_text << "\n";
  m_msgs << "_870 Cmd Recive: " << p_870server_1.readCount() << "\n";
  m_msgs << std::string(45, '=') << "\n";
  m_msgs << "DESIRED_RUDDER   : " << sendBuf[kSlotRudder] << " (deg)\n";
  m_msgs << "DESIRED_ELEVATOR : " << sendBuf[kSlotElevator] << " (deg)\n";
  m_msgs << "DESIRED_THRUST   : " << sendBuf[kSlotThrust] << " (rpm)\n";
  m_msgs << "Pose  : [ " << one(kStateX) << " , " << one(kStateY) << " ]\n";
  m_msgs << "Depth : " << one(kStateZ) << " (m)\n";
  m_msgs << "u     : " << two(kStateU) << " (m/s)\n";
  m_msgs << "v     : " << two(kStateV) << " (m/s)\n";
  m_msgs << "w     : " << two(kStateW) << " (m/s)\n";
  m_msgs << "p     : " << one(kStateP) << " (deg/s)\n";
  m_msgs << "q     : " << one(kStateQ) << " (deg/s)\n";
  m_msgs << "r     : " << one(kStateR) << " (deg/s)\n";
  m_msgs << "roll  : " << one(kStateRoll) << " (deg)\n";
  m_msgs << "pitch : " << one(kStatePitch) << " (deg)\n";
  m_msgs << "yaw   : " << one(kStateYaw) << " (deg)\n";
  m_msgs << "Lat   : " << five(kStateLat) << " (du)\n";
  m_msgs << "Lon   : " << five(kStateLon) << " (du)\n";
  m_msgs << "Alt   : " << five(kStateAlt) << " (m)\n";
  return true;
}

void Emulator::openSimulationSocket() {
  try {
    // The socket binds local_port with broadcast enabled. If any step throws, udp stays null,
    // which leaves receiving and sending off.
    auto socket = std::make_unique<XPCUdpSocket>(local_port);
    socket->vSetBroadcast(true);
    socket->vBindSocket();
    // Reads follow a wait for readiness; one that finds nothing must not block.
    socketio::setNonBlocking(socket->iGetSocketFd());
    udp = std::move(socket);
  } catch (const XPCException& error) {
    std::cerr << error.sGetException() << "\n";
    reportRunWarning(kLocalPortWarning);
  }
}

bool Emulator::_ListenCB(void* emulator) {
  return static_cast<Emulator*>(emulator)->receiveUdpDate();
}

bool Emulator::receiveUdpDate() {
  // One byte more than a state datagram, so that a longer one shows as longer.
  uint8_t datagram[simdatagrams::kStateDatagramSize + 1];
  while (!receiveThread.IsQuitRequested()) {
    resolveSimulationIfDue();
    // The due re-resolution is checked on every pass, at least once each 100 ms.
    const socketio::Wait ready = socketio::waitFor(udp->iGetSocketFd(), POLLIN, kReceiveWaitMs);
    if (ready == socketio::Wait::TimedOut) continue;
    int received = -1;
    try {
      if (ready == socketio::Wait::Ready)
        received = udp->iRecieveMessage(datagram, sizeof(datagram));
    } catch (const XPCException&) {
    }
    // A wait error, a receive error or a thrown exception all land here; the pause keeps the loop
    // from spinning.
    if (received < 0) {
      std::this_thread::sleep_for(kWorkerPause);
      continue;
    }
    // Every datagram counts, an empty one too: a size other than 120 bytes is dropped.
    takeStateDatagram(datagram, received, udp->sGetSenderHost());
  }
  return true;
}

void Emulator::takeStateDatagram(const uint8_t* bytes, int length, const std::string& sender) {
  bool from_simulation;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked under the lock because resolveSimulationIfDue replaces the peer's address.
    from_simulation = m_peer.isFrom(sender);
  }
  if (!from_simulation) {
    reportRunWarning(kForeignSenderWarning);
    return;
  }
  simdatagrams::StateValues values;
  if (!simdatagrams::decodeStateDatagram(bytes, static_cast<size_t>(length), values)) {
    reportRunWarning(kWrongSizeWarning);
    return;
  }
  // Scaled outside the lock. Both results are stored under one lock, so Iterate never sees a state
  // from one datagram paired with values from another.
  const uuv state = benchboard::scaleState(values);
  std::lock_guard<std::mutex> guard(m_lock);
  receiveBuf = values;
  remus100 = state;
}

void Emulator::resolveSimulationIfDue() {
  // A steady clock, so changes to the wall clock do not move the re-resolution schedule.
  const double now = steadySeconds();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_peer.resolveDue(now)) return;
  }
  // Resolving may wait on the name service, so it runs without the lock.
  const std::string address = socketio::resolveIPv4(matlab_host);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_peer.setResolved(address, now, benchboard::localNetworks());
  }
  // Once the host resolves, the warning posted at startup is withdrawn.
  if (!address.empty()) retractRunWarning(unresolvedWarning(matlab_host));
}

void Emulator::sendCommandDatagram() {
  // With no socket or no resolved address, nothing is sent and no warning is posted.
  if (!udp) return;
  std::string address;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    address = m_peer.address();
  }
  if (address.empty()) return;
  const auto bytes = simdatagrams::encodeCommandDatagram(sendBuf);
  try {
    // A failed send posts the warning again on each iteration while it keeps failing.
    udp->iSendMessageTo(bytes.data(), static_cast<int>(bytes.size()), matalb_port, address);
  } catch (const XPCException&) {
    reportRunWarning(kSendWarning);
  }
}

void Emulator::set870Info(const uuv& state) {
  p_870server_1.embeddedInfoSrc = benchboard::makeTelemetry(state, getIteration());
}

bool Emulator::_Connect(void* emulator) {
  static_cast<Emulator*>(emulator)->_870Connect();
  return true;
}

// Runs on the connect thread until its quit is requested.
void Emulator::_870Connect() {
  std::printf("Connect ... \n");
  std::fflush(stdout);
  setConnectText("Connect...");

  std::string failure;
  // If the server cannot start, the whole process ends.
  if (!p_870server_1._870_startServer(m_board_port, failure)) exitOnServerFailure(failure);

  const auto quit = [this] { return _870ConnectThread.IsQuitRequested(); };
  while (!quit()) {
    // acceptClient polls the quit predicate, so stopping the connect thread also ends a wait for a
    // client.
    const _870server::AcceptOutcome outcome = p_870server_1.acceptClient(quit, failure);
    if (outcome == _870server::AcceptOutcome::kQuit) break;
    if (outcome == _870server::AcceptOutcome::kFailed) exitOnServerFailure(failure);
    // If the reader cannot start, the client is dropped and the next accept begins.
    if (!_870ServerThread.Start()) {
      p_870server_1.closeClient();
      continue;
    }
    setConnectText("Connected and start server");
    // One client at a time: the next accept waits until the reader has let this one go.
    while (!quit() && _870ServerThread.IsThreadRunning()) std::this_thread::sleep_for(kWorkerPause);
  }
}

bool Emulator::_ListenHLK(void* emulator) {
  auto* self = static_cast<Emulator*>(emulator);
  // The reader is given its thread's quit check and a callback that posts one warning for each
  // frame dropped for a bad CRC.
  self->p_870server_1.listenInfo([self] { return self->_870ServerThread.IsQuitRequested(); },
                                 [self](unsigned count) {
                                   for (unsigned i = 0; i < count; ++i)
                                     self->reportRunWarning(kBadFrameWarning);
                                 });
  return true;
}

void Emulator::exitOnServerFailure(const std::string& failure) {
  // The other threads still use the application object: end the process without running any
  // destructor, after handing over what was printed.
  std::fprintf(stderr, "%s\n", failure.c_str());
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  // _exit skips destructors and atexit handlers, which is why the streams are flushed by hand just
  // above.
  _exit(kServerFailureStatus);
}

void Emulator::setConnectText(const char* text) {
  // Written by the connect thread and by Iterate and read by buildReport, hence the lock.
  std::lock_guard<std::mutex> guard(m_lock);
  isConnect = text;
}
