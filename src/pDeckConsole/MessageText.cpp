/*
 * Builds the console's printed text for a received IMC message: messageText picks the kind by its
 * id, casts to that type, and a per-kind formatter appends the kind's fields to a common head line
 * made by a printf-style helper. Latitudes, longitudes and angles pass through degree conversions
 * at their own precision. Any kind not in the switch gives an empty string, so nothing is printed
 * for it.
 */
#include "MessageText.h"

#include <cstdarg>
#include <cstdio>

#include "Angles.h"

namespace deckconsole {
namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The first attempt writes into a 256-byte stack buffer through a copy of the argument list,
// because a va_list can be read only once. When the text is longer, the string is sized to length
// + 1 for the terminator, the original list formats again, and the terminator is trimmed. Example:
// a 300-character result makes the first call return 300; the second call writes 301 bytes and the
// string is cut back to 300. A negative length (an encoding error) leaves the text empty.
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char small[256];
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(small, sizeof small, pattern, copy);
  va_end(copy);
  std::string text;
  if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
    text.assign(small, static_cast<size_t>(length));
  } else if (length >= 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), pattern, args);
    text.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

// Latitudes and longitudes travel as doubles, angles as floats; each is converted in its own
// precision, so a float of pi/2 prints as 90.000000.
double degrees(double radians) {
  return angles::degreesFromRadians(radians);
}
float degrees(float radians) {
  return radians * 180.0f / static_cast<float>(angles::kPi);
}

// "server receive <name>: <time>", then the rest of the first line's format.
std::string head(const IMC::Message& message) {
  return format("server receive %s: %lf", message.getName(), message.getTimeStamp());
}

std::string announce(const IMC::Announce& m) {
  return head(m) + format(", %lf, %lf, %lf\n", degrees(m.lat), degrees(m.lon), m.height);
}

std::string planDb(const IMC::PlanDB& m) {
  return head(m) + format(", %d, %d\n", m.type, m.op) + m.info + "\n";
}

std::string planControlState(const IMC::PlanControlState& m) {
  return head(m) + ", " + m.plan_id + ", " + m.man_id + format(", %u\n", unsigned(m.state));
}

// Only EntityParameters members print; any other kind in the list is skipped. Each parameter gets
// its own line, prefixed with its entity's name. A list with no such members prints only the head
// line.
std::string msgList(const IMC::MsgList& m) {
  std::string text = head(m) + "\n";
  for (const IMC::Message* member : m.msgs) {
    if (member->getId() != IMC::EntityParameters::c_id) continue;
    const auto* entity = static_cast<const IMC::EntityParameters*>(member);
    for (const IMC::EntityParameter* parameter : entity->params)
      text += entity->name + ": " + parameter->name + ", " + parameter->value + "\n";
  }
  return text;
}

std::string estimatedState(const IMC::EstimatedState& m) {
  return head(m) + format(", (%f, %f, %f), (%f, %f, %f)\n", degrees(m.lat), degrees(m.lon), m.depth,
                          degrees(m.phi), degrees(m.theta), degrees(m.psi));
}

std::string vehicleState(const IMC::VehicleState& m) {
  return head(m) + format(", %u\n", unsigned(m.op_mode));
}

std::string logBookControl(const IMC::LogBookControl& m) {
  std::string text = head(m) + format(", %u\n", unsigned(m.command));
  for (const IMC::LogBookEntry* entry : m.msg)
    text += std::to_string(entry->type) + ", " + entry->context + ", " + entry->text + "\n";
  return text;
}

// An unchecked static_cast: it is correct only because messageText has already chosen the type by
// getId.
template <typename T>
const T& as(const IMC::Message& message) {
  return static_cast<const T&>(message);
}

}  // namespace

std::string messageText(const IMC::Message& message) {
  switch (message.getId()) {
    case IMC::Announce::c_id:
      return announce(as<IMC::Announce>(message));
    case IMC::PlanDB::c_id:
      return planDb(as<IMC::PlanDB>(message));
    case IMC::PlanControlState::c_id:
      return planControlState(as<IMC::PlanControlState>(message));
    case IMC::MsgList::c_id:
      return msgList(as<IMC::MsgList>(message));
    case IMC::EstimatedState::c_id:
      return estimatedState(as<IMC::EstimatedState>(message));
    case IMC::VehicleState::c_id:
      return vehicleState(as<IMC::VehicleState>(message));
    case IMC::LogBookControl::c_id:
      return logBookControl(as<IMC::LogBookControl>(message));
    default:
      return "";
  }
}

}  // namespace deckconsole
