// Random and mutated IMC packets through a console's stream parser and the request dispatch:
// nothing from a console may crash the surface link or leak. Half of the inputs are raw
// bytes; the other half build a request of a handled kind from the input, serialise it and
// then overwrite bytes of the packet where the input says.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TopsideLink.h"
#include "dune/DUNE.h"
#include "moos/AppHarness.h"

namespace {

// Reads the input front to back; past the end everything reads as zero or empty.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  // Past the end, each read returns 0 and the position stops advancing.
  uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::string text(size_t most) {
    // The length is the next byte modulo most + 1, capped at the bytes left. With most 8 and a
    // byte of 20 that is 20 % 9 = 2.
    const size_t length = std::min<size_t>(byte() % (most + 1), m_size - std::min(m_at, m_size));
    std::string out(reinterpret_cast<const char*>(m_data + m_at), length);
    m_at += length;
    return out;
  }
  // One byte gives an offset from 128 and another picks a scale of 1.5 or 0.01, so values lie
  // within -192 to 190.5.
  double number() { return (static_cast<int>(byte()) - 128) * (byte() % 4 == 0 ? 1.5 : 0.01); }
  size_t left() const { return m_size - std::min(m_at, m_size); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// Members are built in declaration order: the folder first, then the store and log paths inside
// it, then the app and the harness over it. If the folder cannot be made, both paths are empty.
struct Rig {
  // A fixed fake time, so runs do not depend on the wall clock.
  MOOS::FakeClock clock{1700000000.0};
  std::string folder = makeFolder();
  std::string store = folder.empty() ? std::string() : folder + "/plans.json";
  std::string logs = makeLogTree(folder);
  TopsideLink app;
  MOOS::AppHarness harness{app, "pTopsideLink",
                           "PlanConfigPath = " + store + "\nLogDir = " + logs +
                               "\nAuvDataLog = auv.csv\nFaultLog = fault.csv\n"};

  Rig() {
    // The receipt lines and diagnostics are not what is tested here.
    std::freopen("/dev/null", "w", stdout);
    std::cerr.rdbuf(nullptr);
    app.readSettings();
  }
  ~Rig() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  // One run with two log files; the download listener is not open, so RETR queues nothing.
  static std::string makeLogTree(const std::string& under) {
    if (under.empty()) return std::string();
    const std::string run = under + "/logs/alpha/2023-11-16/103058";
    std::filesystem::create_directories(run);
    std::ofstream(run + "/auv.csv") << "auv";
    std::ofstream(run + "/fault.csv") << "fault";
    return under + "/logs";
  }
  static std::string makeFolder() {
    // /dev/shm is used when writable, so the store and logs live in memory.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/topside-fuzz-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, and a failure leaves an empty path.
    return mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
  }
};

// One Rig serves every input and is built on the first call, so the plan store and app state carry
// over between inputs.
Rig& rig() {
  static Rig instance;
  return instance;
}

std::string planText(Input& in) {
  // Names include one with a newline and an empty one. The task id is either a number or a string.
  static const char* const kNames[] = {"p1", "p2", "p\n3", "", "long name"};
  std::string text = "{\"taskName\": \"" + std::string(kNames[in.byte() % 5]) +
                     "\", \"taskId\": " + (in.byte() % 2 ? "7" : "\"id\"") +
                     ", \"origin\": {\"lon\": " + std::to_string(in.number()) +
                     ", \"lat\": " + std::to_string(in.number()) + "}, \"points\": [";
  const int points = in.byte() % 4;
  for (int i = 0; i < points; ++i)
    text += std::string(i ? "," : "") + "{\"lon\": " + std::to_string(in.number()) +
            ", \"lat\": " + std::to_string(in.number()) + ", \"type\": \"point\"}";
  text += "]}";
  // Cut or extend the text where the input says.
  if (in.byte() % 3 == 0) text = text.substr(0, in.byte() % (text.size() + 1)) + in.text(16);
  return text;
}

std::unique_ptr<IMC::Message> buildRequest(Input& in) {
  // Values 0 to 5 build one of the handled kinds, and 6 gives a Heartbeat.
  switch (in.byte() % 7) {
    case 0: {
      auto plan = std::make_unique<IMC::PlanDB>();
      plan->type = in.byte() % 3;
      plan->op = in.byte() % 7;
      plan->plan_id = in.text(8);
      plan->info = in.byte() % 2 ? planText(in) : in.text(64);
      return plan;
    }
    case 1: {
      auto control = std::make_unique<IMC::PlanControl>();
      control->type = in.byte() % 2;
      control->op = in.byte() % 4;
      static const char* const kIds[] = {"p1", "p2", "none"};
      control->plan_id = kIds[in.byte() % 3];
      return control;
    }
    case 2: {
      auto settings = std::make_unique<IMC::SetEntityParameters>();
      settings->name = in.text(8);
      const int count = in.byte() % 4;
      for (int i = 0; i < count; ++i) {
        IMC::EntityParameter parameter;
        parameter.name = in.text(8);
        static const char* const kTypes[] = {"float", "bool", "int", "word"};
        parameter.value = in.byte() % 2 ? "{\"type\": \"" + std::string(kTypes[in.byte() % 4]) +
                                              "\", \"value\": \"" + in.text(12) + "\"}"
                                        : in.text(32);
        settings->params.push_back(parameter);
      }
      return settings;
    }
    case 3: {
      auto command = std::make_unique<IMC::VehicleCommand>();
      command->type = in.byte() % 4;
      command->command = in.byte() % 4;
      return command;
    }
    case 4: {
      auto actions = std::make_unique<IMC::RemoteActions>();
      actions->actions = in.byte() % 2 ? "{\"Thrust\": " + std::to_string(in.number()) +
                                             ", \"Heading\": " + std::to_string(in.number()) + "}"
                                       : in.text(48);
      return actions;
    }
    case 5: {
      auto logBook = std::make_unique<IMC::LogBookControl>();
      logBook->command = in.byte() % 4;
      const int count = in.byte() % 3;
      for (int i = 0; i < count; ++i) {
        IMC::LogBookEntry entry;
        entry.type = in.byte() % 2;
        static const char* const kContexts[] = {"LIST", "RETR", "DELE", "other"};
        entry.context = kContexts[in.byte() % 4];
        static const char* const kKinds[] = {"auv", "fault", "x"};
        // The structured form names the run that makeLogTree created, with one of two real kinds
        // or an unknown one.
        entry.text = in.byte() % 2 ? "{\"alpha/2023-11-16/103058\": {\"" +
                                         std::string(kKinds[in.byte() % 3]) + "\": {\"file\": \"" +
                                         in.text(12) + "\"}}}"
                                   : in.text(64);
        logBook->msg.push_back(entry);
      }
      return logBook;
    }
    default:
      return std::make_unique<IMC::Heartbeat>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input has no selector byte and is skipped.
  if (size == 0) return 0;
  Rig& r = rig();
  Input in(data + 1, size - 1);
  std::vector<uint8_t> bytes;
  // The first byte picks raw bytes (even) or a built request (odd). The rest of the input feeds
  // both paths.
  if (data[0] % 2 == 0) {
    bytes.assign(data + 1, data + size);
  } else {
    const std::unique_ptr<IMC::Message> request = buildRequest(in);
    Utils::ByteBuffer buffer(128);
    const size_t length = IMC::Packet::serialize(*request, buffer);
    bytes.assign(buffer.getBuffer(), buffer.getBuffer() + length);
    // Two copies, the first with bytes overwritten: a corrupted packet, then the good one.
    std::vector<uint8_t> mutated = bytes;
    // Each pair of input bytes overwrites one packet position with one value, for as long as two
    // bytes remain.
    while (in.left() >= 2 && !mutated.empty()) {
      const size_t at = in.byte() % mutated.size();
      mutated[at] = in.byte();
    }
    // The intact packet follows the corrupted one, so the parser must recover and still decode it.
    mutated.insert(mutated.end(), bytes.begin(), bytes.end());
    bytes.swap(mutated);
  }
  IMC::Parser parser;
  std::vector<std::unique_ptr<IMC::Message>> messages;
  // Fed in two parts, as two reads of one console would be.
  const size_t cut = bytes.size() / 2;
  parser.parse(bytes.data(), cut, messages);
  parser.parse(bytes.data() + cut, bytes.size() - cut, messages);
  for (const std::unique_ptr<IMC::Message>& message : messages) r.app.processMessage(*message);
  // Postings are cleared after each input so they do not pile up over the run.
  r.harness.ClearPostings();
  struct stat info {};
  // The store is removed once it passes 64 KiB so that stored plans do not keep growing across
  // inputs.
  if (stat(r.store.c_str(), &info) == 0 && info.st_size > (64 << 10)) unlink(r.store.c_str());
  return 0;
}
