/*
 * Builds the pieces that bus tests share. Mission and Block produce mission text. Server runs
 * MOOSDB as a child process with its own mission file. Observer wraps an in-test CommClient whose
 * fetched mail accumulates in m_Received, so every lookup first polls and then filters all the
 * mail so far. RawConnection speaks raw bytes to the server. WatchedPostings parses uWatch output
 * lines into fields.
 */
#include "BusTestSupport.h"

#include <poll.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "SocketIo.h"
#include "moos/MOOSTime.h"

namespace bustest {

// Mission(9000) gives "ServerHost = localhost\nServerPort = 9000\nCommunity = bench\n\n", and rest
// follows after the blank line.
std::string Mission(int port, const std::string& rest, const std::string& community) {
  return "ServerHost = localhost\nServerPort = " + std::to_string(port) +
         "\nCommunity = " + community + "\n\n" + rest;
}

std::string Block(const std::string& name, const std::vector<std::string>& lines) {
  // Block("pX", {"A = 1"}) gives "ProcessConfig = pX\n{\n  AppTick = 20\n  A = 1\n}\n".
  std::string block = "ProcessConfig = " + name + "\n{\n  AppTick = 20\n";
  for (const std::string& line : lines) block += "  " + line + "\n";
  return block + "}\n";
}

Server::~Server() {
  m_Process.Stop();
  if (!m_Mission.empty()) unlink(m_Mission.c_str());
}

bool Server::Start(int port, const std::string& log_path) {
  // The mission file is written only on the first call, so a restart after Kill reuses it, with
  // the port from that first call.
  if (m_Mission.empty()) m_Mission = testsupport::WriteTempFile(Mission(port));
  if (!m_Process.Start(testsupport::BinPath("MOOSDB"), {m_Mission}, log_path)) return false;
  // Success means the port accepts connections within kPatience, not merely that the process
  // started.
  return testsupport::WaitForTcpPort(port, kPatience);
}

void Server::Kill() {
  // SIGKILL gives the server no chance to close cleanly; the wait lasts up to kPatience for the
  // process to exit.
  m_Process.Signal(SIGKILL);
  m_Process.Wait(kPatience);
}

bool Observer::Start(int port, const std::string& name) {
  return m_Client.Start("localhost", port, name, 100, nullptr) &&
         m_Client.WaitForConnection(kPatience);
}

bool Observer::Subscribe(const std::vector<std::string>& variables) {
  // Stops at the first failed Register; Flush then waits for the server to take the subscriptions.
  for (const std::string& variable : variables)
    if (!m_Client.Register(variable)) return false;
  return m_Client.Flush(kPatience);
}

bool Observer::PostText(const std::string& key, const std::string& value, double time) {
  // A negative time, the default, stamps the message with MOOSTime() at the moment of posting.
  return m_Client.Post(CMOOSMsg(key, value, time < 0 ? MOOSTime() : time));
}

bool Observer::PostNumber(const std::string& key, double value, double time) {
  return m_Client.Post(CMOOSMsg(key, value, time < 0 ? MOOSTime() : time));
}

const std::vector<CMOOSMsg>& Observer::Poll() {
  MOOSMSG_LIST mail;
  m_Client.Fetch(mail);
  // Appends rather than replaces, so m_Received holds every message fetched since Start.
  m_Received.insert(m_Received.end(), mail.begin(), mail.end());
  return m_Received;
}

std::vector<CMOOSMsg> Observer::ReceivedOf(const std::string& key) {
  Poll();
  std::vector<CMOOSMsg> matching;
  for (const CMOOSMsg& msg : m_Received)
    if (msg.GetKey() == key) matching.push_back(msg);
  return matching;
}

bool Observer::WaitForCount(const std::string& key, size_t count, double timeout_seconds) {
  // WaitUntil re-evaluates the lambda, and each evaluation polls the client again.
  return testsupport::WaitUntil([&] { return ReceivedOf(key).size() >= count; }, timeout_seconds);
}

bool Observer::Listed(const std::vector<std::string>& names) {
  for (const CMOOSMsg& list : ReceivedOf("DB_CLIENTS")) {
    // Wrapping in commas matches whole names only. For the list "pA,pB", ",pA," is found but ",p,"
    // is not. Each list is checked on its own, so names spread over two lists do not count.
    const std::string clients = "," + list.GetString() + ",";
    bool all = true;
    for (const std::string& name : names)
      all = all && clients.find("," + name + ",") != std::string::npos;
    if (all) return true;
  }
  return false;
}

bool StartProbe(testsupport::ChildProcess& probe, int port, const std::string& name,
                const std::string& blocks, const std::vector<std::string>& extra) {
  // The probe's arguments are the mission file path, then the name, then the extra arguments.
  std::vector<std::string> arguments = {testsupport::WriteTempFile(Mission(port, blocks)), name};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return probe.Start(testsupport::BinPath("pBusProbe"), arguments,
                     testsupport::WriteTempFile("", ".log"));
}

RawConnection::~RawConnection() {
  Close();
}

bool RawConnection::Open(int port) {
  // Closes any earlier socket first, so Open can be called again.
  Close();
  m_Fd = socketio::openStream();
  return m_Fd >= 0 &&
         socketio::connectWithin(m_Fd, socketio::Endpoint::loopback(static_cast<uint16_t>(port)),
                                 static_cast<int>(kPatience * 1000));
}

bool RawConnection::Send(const std::string& bytes) {
  return socketio::writeWithin(m_Fd, bytes.data(), bytes.size(), kPatience);
}

bool RawConnection::WaitClosed(double timeout_seconds, std::string* received) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(timeout_seconds * 1000));
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    size_t count = 0;
    const socketio::Read read =
        socketio::readWithin(m_Fd, reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), 50, &count);
    if (read == socketio::Read::Closed) return true;
    if (read == socketio::Read::Data && received != nullptr) received->append(buffer, count);
  }
  return false;
}

void RawConnection::Close() {
  socketio::closeSocket(m_Fd);
  m_Fd = -1;
}

namespace {
std::string unescaped(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at) {
    // A lone trailing backslash is kept as it is.
    if (text[at] != '\\' || at + 1 == text.size()) {
      plain += text[at];
      continue;
    }
    const char next = text[++at];
    // Any other escaped character stands for itself, so "\\\\" becomes one backslash.
    plain += next == 'n' ? '\n' : next == 't' ? '\t' : next;
  }
  return plain;
}
}  // namespace

std::vector<WatchedPosting> WatchedPostings(const std::string& output) {
  std::vector<WatchedPosting> postings;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    // When no space is found, npos plus one wraps to 0, which the check below rejects.
    const size_t sourceAt = line.find(' ') + 1;
    const size_t keyAt = line.find(' ', sourceAt) + 1;
    const size_t equals = line.find(" = ", keyAt);
    if (sourceAt == 0 || keyAt == 0 || equals == std::string::npos) continue;
    // "12.5 pX DEPTH = 3" gives time 12.5, source "pX", key "DEPTH" and value "3". The key ends at
    // the first " = ", so the value may contain " = ".
    postings.push_back({std::strtod(line.c_str(), nullptr),
                        line.substr(sourceAt, keyAt - 1 - sourceAt),
                        line.substr(keyAt, equals - keyAt), unescaped(line.substr(equals + 3))});
  }
  return postings;
}

bool WaitForLine(testsupport::ChildProcess& child, const std::string& prefix,
                 double timeout_seconds, size_t count) {
  // Each check scans the child's whole output, so count covers the lines from the start of the
  // output.
  return testsupport::WaitUntil(
      [&] { return LinesStartingWith(child.Output(), prefix).size() >= count; }, timeout_seconds);
}

}  // namespace bustest
