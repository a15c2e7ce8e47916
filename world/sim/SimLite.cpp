/*
 * Runs the bench simulation as an app on the platform's message bus. OnStartUp() reads the block
 * keys into the start state and ports, checks the mission origin, and opens the datagram link
 * last. After that, each Iterate() takes the newest command, advances the model by the time since
 * the previous step, posts the navigation variables and sends the matching state datagram. A
 * startup failure returns false before the link is opened or the variables are registered.
 */
#include "SimLite.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "Angles.h"
#include "BusVariables.h"

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Counts from the first to the last non-blank character, so "  8085 " becomes "8085".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool readNumber(const std::string& text, double& value) {
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // Rejects empty text, trailing characters and infinite or NaN results: "8085" parses, "80x" and
  // "inf" do not. Leading blanks are already gone because of trimmed().
  if (end == text.c_str() || *end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool readPort(const std::string& text, int& port) {
  double value = 0;
  // Only whole numbers in 0..65535 pass: "8085.5" and "-1" fail.
  if (!readNumber(text, value) || value < 0 || value > 65535 || value != std::floor(value))
    return false;
  port = static_cast<int>(value);
  return true;
}
}  // namespace

// Keys are compared after upper-casing, so "listen_port" also matches. Lines without '=' and
// unknown keys are skipped, and the first bad value stops startup.
bool SimLite::readConfiguration(simlite::VehicleState& start) {
  std::list<std::string> lines;
  m_MissionReader.GetConfiguration(GetAppName(), lines);
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = upper(trimmed(line.substr(0, equals)));
    const std::string value = trimmed(line.substr(equals + 1));
    bool ok = true;
    if (key == "LISTEN_PORT") {
      ok = readPort(value, m_listenPort);
    } else if (key == "EMULATOR_PORT") {
      // Unlike the listen port, 0 is refused here because the state datagrams need a real
      // destination.
      ok = readPort(value, m_emulatorPort) && m_emulatorPort > 0;
    } else if (key == "START_X") {
      ok = readNumber(value, start.east);
    } else if (key == "START_Y") {
      ok = readNumber(value, start.north);
    } else if (key == "START_DEPTH") {
      ok = readNumber(value, start.depth) && start.depth >= 0;
    } else if (key == "START_HEADING") {
      // The heading must already lie in [0, 360), the range the model keeps it in.
      ok = readNumber(value, start.heading) && start.heading >= 0 && start.heading < 360;
    }
    if (!ok) {
      reportConfigWarning("Bad value: " + line);
      return false;
    }
  }
  return true;
}

bool SimLite::OnStartUp() {
  AppCastingMOOSApp::OnStartUp();
  simlite::VehicleState start;
  if (!readConfiguration(start)) return false;
  m_model.reset(start);
  double lat = 0, lon = 0, alt = 0;
  m_MissionReader.GetValue("LatOrigin", lat);
  m_MissionReader.GetValue("LongOrigin", lon);
  m_MissionReader.GetValue("AltOrigin", alt);
  // Latitude must lie within ±90 and longitude within ±180 before the origin is set from them.
  if (!std::isfinite(lat) || std::fabs(lat) > 90 || !std::isfinite(lon) || std::fabs(lon) > 180 ||
      !std::isfinite(alt)) {
    reportConfigWarning("Bad mission origin");
    return false;
  }
  m_origin.Reset(lat, lon, alt);
  std::string why;
  // The socket is opened only after every check has passed, so a bad configuration never binds a
  // port.
  if (!m_link.open(m_listenPort, m_emulatorPort, why)) {
    std::cerr << "uSimLite: " << why << std::endl;
    return false;
  }
  AppCastingMOOSApp::RegisterVariables();
  return true;
}

bool SimLite::OnConnectToServer() {
  AppCastingMOOSApp::RegisterVariables();
  return true;
}

// Only the first three slots are used: rudder, elevator and thrust rpm. The set-points are not
// read.
void SimLite::takeCommands(double now) {
  if (const auto command = m_link.drainCommands()) {
    m_actuators.rudder = (*command)[0];
    m_actuators.elevator = (*command)[1];
    m_actuators.thrust = simlite::thrustPercentFromRpm((*command)[2]);
    m_lastCommand = now;
    ++m_commands;
  } else if (m_lastCommand < 0 || now - m_lastCommand > kCommandTimeout) {
    m_actuators = simlite::Actuators{};
  }
}

bool SimLite::Iterate() {
  AppCastingMOOSApp::Iterate();
  const double now = MOOSTime();
  takeCommands(now);
  // The first step uses dt 0, which leaves the model unchanged. A clock going backwards gives 0,
  // and a 3.4 s gap is cut to 1.0.
  const double dt = m_lastStep < 0 ? 0 : std::min(std::max(now - m_lastStep, 0.0), kMaxStep);
  m_lastStep = now;
  m_model.step(dt, m_actuators);
  publish();
  PostReport();
  return true;
}

void SimLite::publish() {
  const simlite::VehicleState& s = m_model.state();
  double lat = 0, lon = 0, alt = 0;
  // Depth is negated into the height above the origin before converting the east/north position to
  // latitude and longitude.
  m_origin.Reverse(s.east, s.north, -s.depth, lat, lon, alt);
  // Yaw is the heading's negative in radians, in [-pi, pi].
  double yaw = angles::radiansFromDegrees(-s.heading);
  // Heading 90 gives -pi/2, and heading 270 gives -3pi/2 + 2pi = pi/2.
  if (yaw < -angles::kPi) yaw += 2 * angles::kPi;
  Notify(bus::NAV_X.name, s.east);
  Notify(bus::NAV_Y.name, s.north);
  Notify(bus::NAV_Z.name, -s.depth);
  Notify(bus::NAV_DEPTH.name, s.depth);
  Notify(bus::NAV_HEADING.name, s.heading);
  Notify(bus::NAV_YAW.name, yaw);
  Notify(bus::NAV_SPEED.name, s.speed);
  Notify(bus::NAV_PITCH.name, s.pitch);
  Notify(bus::NAV_LAT.name, lat);
  Notify(bus::NAV_LONG.name, lon);
  // Slot order is u v w, p q r, x y z, roll pitch yaw, lat lon alt. Sway, roll rate and roll are
  // sent as 0, x is east and y is north, and the compass heading in degrees fills the yaw slot.
  const simlite::StateValues state = {s.speed,       0.0,       s.depthRate, 0.0,     s.pitchRate,
                                      s.headingRate, s.east,    s.north,     s.depth, 0.0,
                                      s.pitch,       s.heading, lat,         lon,     alt};
  m_link.sendState(state);
}

bool SimLite::buildReport() {
  const simlite::VehicleState& s = m_model.state();
  // The drop count is read from the link, which counts the datagrams that failed decoding.
  m_msgs << "Commands (in/dropped): " << m_commands << " / " << m_link.droppedDatagrams() << "\n";
  m_msgs << "Actuators : rudder " << m_actuators.rudder << ", elevator " << m_actuators.elevator
         << ", thrust " << m_actuators.thrust << " %\n";
  m_msgs << "Position  : north " << s.north << ", east " << s.east << ", depth " << s.depth << "\n";
  m_msgs << "Attitude  : heading " << s.heading << ", pitch " << s.pitch << ", speed " << s.speed
         << "\n";
  return true;
}
