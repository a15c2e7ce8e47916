// The age limit of the actuator command, on the fake clock against a fake board: a command that
// motion control has not renewed within CommandTimeout seconds gives way to the rest frame, with
// one line per stale episode, until the next command; a command's age is that of its posting,
// so one that comes already stale is never sent; manual driving is not timed while the bus is
// up, and rests once the bus has been down longer than the limit; a stop rests the board.
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "HullLinkFixture.h"
#include "LoopbackPeer.h"

namespace {

constexpr double kWait = 10.0;     // generous: the machine may be loaded
constexpr double kStart = 1000.0;  // the fake clock at the start of each case
// The posting time of an event's message: that of the event itself.
constexpr double kAtEvent = std::numeric_limits<double>::quiet_NaN();
const char* const kParseFailure = "Failed to parse JSON string.\n";
const char* const kStale2 =
    "No actuator command for more than 2 s: sending the rest frame until the next one.\n";
const char* const kStale05 =
    "No actuator command for more than 0.5 s: sending the rest frame until the next one.\n";
const char* const kFullAhead = R"({"thrust": 100, "rudder": 1, "elevator": -1, "mode": 2})";
const char* const kHalfAhead = R"({"thrust": 50, "rudder": -20, "elevator": 10, "mode": 2})";
const char* const kAllStop = R"({"thrust": 0, "rudder": 0, "elevator": 0, "mode": 2})";
const char* const kAhead2 =
    "The last actuator command was posted more than 2 s ahead of the clock: sending the rest "
    "frame until the next one.\n";

// The line for the first of a run of commands that came already stale.
std::string ignored(const std::string& posted) {
  return "Ignored a stale actuator command, posted " + posted +
         " (limit 2 s); the next ones are ignored silently until a fresh one.\n";
}
std::string thrustOnly(int thrust) {
  return R"({"thrust": )" + std::to_string(thrust) + R"(, "rudder": 0, "elevator": 0, "mode": 2})";
}

// The command fields of a frame: drive mode, thrust, rudder (top and bottom) and elevator (left
// and right) bytes.
struct Actuators {
  uint8_t driveMode;
  uint8_t thrust;
  uint8_t rudder;
  uint8_t elevator;
  bool operator==(const Actuators& o) const {
    return driveMode == o.driveMode && thrust == o.thrust && rudder == o.rudder &&
           elevator == o.elevator;
  }
};
constexpr Actuators kRest{0xFF, 0x00, 0x00, 0x00};
constexpr Actuators kFull{0xFF, 0x64, 0x01, 0x81};
constexpr Actuators kHalf{0xFF, 0x32, 0x94, 0x0A};
constexpr Actuators kManual40{0x02, 0x28, 0x00, 0x00};
constexpr Actuators kManual50{0x02, 0x32, 0x00, 0x00};
constexpr Actuators kManualRest{0x02, 0x00, 0x00, 0x00};
constexpr Actuators kThrust65{0xFF, 0x41, 0x00, 0x00};

std::ostream& operator<<(std::ostream& out, const Actuators& a) {
  return out << "mode " << int(a.driveMode) << " thrust " << int(a.thrust) << " rudder "
             << int(a.rudder) << " elevator " << int(a.elevator);
}

// At `at` seconds after the start: the mail (if any), then one step; every frame written, that
// of the step and those of the commands, must carry `frame`; `lines` is what mail and step print
// on standard error. A message's time is its posting time in seconds after the start (kAtEvent:
// `at`).
struct Event {
  double at;
  std::vector<CMOOSMsg> mail;
  Actuators frame;
  std::string lines;
};

struct Case {
  const char* name;
  std::string block;    // lines of the board link's block
  std::string startup;  // what start-up prints on standard error
  std::vector<Event> events;
};

CMOOSMsg command(const std::string& text, double postedAt = kAtEvent) {
  return MOOS::AppHarness::Str("uMotion_control_cmd", text, postedAt);
}
CMOOSMsg manualEnable(double value) {
  return MOOS::AppHarness::Num("uManual_enable_cmd", value, kAtEvent);
}
CMOOSMsg manualDrive(const char* text, double postedAt = kAtEvent) {
  return MOOS::AppHarness::Str("uManual_drive_cmd", text, postedAt);
}

class HullLinkCommandTimeout : public HullLinkFixture {
 protected:
  void startAgainstBoard(const Case& c) {
    board = std::make_unique<testsupport::LoopbackPeer>();
    ASSERT_TRUE(board->listen());
    testing::internal::CaptureStderr();
    start("", hulllink::BoardEndpoint{"127.0.0.1", board->port()}, c.block);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.startup) << c.name;
    ASSERT_TRUE(harness->Step());
    ASSERT_TRUE(board->accept(kWait));
    ASSERT_TRUE(board->waitForBytes(kCommandFrameSize, kWait));
    restFrame = lastFrame();
    EXPECT_EQ(actuatorsOf(restFrame), kRest) << "the constructor's command comes first";
  }

  void stop() {
    harness.reset();
    app.reset();
    board.reset();
  }

  // Reads until everything the board link has written has arrived.
  void drain() {
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          board->pump(0.05);
          return socketio::queuedBytes(app->boardSocket()) == 0 && board->unreadBytes() == 0;
        },
        kWait));
  }
  std::vector<uint8_t> lastFrame() const {
    const std::vector<uint8_t>& bytes = board->received();
    EXPECT_EQ(bytes.size() % kCommandFrameSize, 0u);
    return std::vector<uint8_t>(bytes.end() - kCommandFrameSize, bytes.end());
  }
  // The frames received from byte `from` on.
  std::vector<std::vector<uint8_t>> framesFrom(size_t from) const {
    const std::vector<uint8_t>& bytes = board->received();
    EXPECT_EQ(bytes.size() % kCommandFrameSize, 0u);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = from; at + kCommandFrameSize <= bytes.size(); at += kCommandFrameSize)
      frames.emplace_back(bytes.begin() + at, bytes.begin() + at + kCommandFrameSize);
    return frames;
  }
  static Actuators actuatorsOf(const std::vector<uint8_t>& f) {
    EXPECT_EQ(f[11], f[12]);
    EXPECT_EQ(f[13], f[14]);
    return {f[5], f[6], f[11], f[13]};
  }

  // Plays the events, checking every frame written.
  void play(const Case& c) {
    for (const Event& e : c.events) {
      const std::string when = std::string(c.name) + " at " + std::to_string(e.at) + " s";
      clock.Set(kStart + e.at);
      const size_t before = board->received().size();
      MOOSMSG_LIST batch(e.mail.begin(), e.mail.end());
      for (CMOOSMsg& msg : batch)
        msg.SetTime(kStart + (std::isnan(msg.GetTime()) ? e.at : msg.GetTime()));
      testing::internal::CaptureStderr();
      if (!batch.empty()) harness->Mail(batch);
      EXPECT_TRUE(harness->Step()) << when;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), e.lines) << when;
      drain();
      const std::vector<std::vector<uint8_t>> frames = framesFrom(before);
      ASSERT_FALSE(frames.empty()) << when;
      for (const std::vector<uint8_t>& frame : frames) {
        EXPECT_EQ(actuatorsOf(frame), e.frame) << when;
        if (e.frame == kRest) {
          EXPECT_EQ(frame, restFrame) << when << ": the whole rest frame";
        }
      }
    }
  }

  // One case from its start to its end.
  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    clock.Set(kStart);
    startAgainstBoard(c);
    play(c);
    stop();
  }

  std::unique_ptr<testsupport::LoopbackPeer> board;
  std::vector<uint8_t> restFrame;
};

TEST_F(HullLinkCommandTimeout, StaleActuatorCommandsGiveWayToTheRestFrame) {
  const std::vector<Case> cases{
      {"default limit",
       "",
       "",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {1.5, {}, kFull, ""},
           {2.0, {}, kFull, ""},  // as old as the limit: not older
           {2.25, {}, kRest, kStale2},
           {2.5, {}, kRest, ""},  // one line per stale episode
           {60, {}, kRest, ""},
           {60, {command(kHalfAhead)}, kHalf, ""},
           {61.5, {command(kHalfAhead)}, kHalf, ""},  // renewed
           {63.25, {}, kHalf, ""},
           {63.75, {}, kRest, kStale2},
           // An all-stop that ages has nothing left to stop: no line.
           {70, {command(kAllStop)}, kRest, ""},
           {80, {}, kRest, ""},
       }},
      {"a refused command does not renew",
       "",
       "",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {1.5, {command("not json")}, kFull, kParseFailure},
           {1.75, {command(R"({"thrust": "x"})")}, kFull, kParseFailure},
           {2.25, {}, kRest, kStale2},
       }},
      {"CommandTimeout = 0.5",
       "  CommandTimeout = 0.5\n",
       "",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {0.5, {}, kFull, ""},
           {0.75, {}, kRest, kStale05},
       }},
      {"CommandTimeout = 0",
       "  CommandTimeout = 0\n",
       "CommandTimeout = 0: actuator commands are not timed.\n",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {2.25, {}, kFull, ""},
           {3600, {}, kFull, ""},
       }},
      {"manual mode",
       "",
       "",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {2.25, {}, kRest, kStale2},
           {3, {manualEnable(1), manualDrive(R"({"Thrust": 40, "Heading": 90})")}, kManual40, ""},
           {3600, {}, kManual40, ""},  // the operator's command holds until the next
           // The rest frame is the constructor's, the manual heading gone with the rest.
           {3601, {manualEnable(0)}, kRest, ""},
           {3700, {}, kRest, ""},  // back in automatic mode: no command to time
           {3700, {command(kHalfAhead)}, kHalf, ""},
           {3702.25, {}, kRest, kStale2},
       }},
  };
  for (const Case& c : cases) run(c);
}

TEST_F(HullLinkCommandTimeout, ACommandIsAgedByItsPostingTime) {
  const std::vector<Case> cases{
      // A board link that starts or reconnects gets the last posting from the server.
      {"a replayed old command",
       "",
       "",
       {
           {3, {command(kFullAhead, 0)}, kRest, ignored("3 s ago")},
           {3.25, {command(kFullAhead, 0.5)}, kRest, ""},  // one line for the run
           {4, {command(kHalfAhead)}, kHalf, ""},
           {4.25, {command(kFullAhead, 1)}, kHalf, ignored("3.25 s ago")},
       }},
      // Mail held up in a stalled server arrives in one burst.
      {"a late burst",
       "",
       "",
       {
           {0, {command(kHalfAhead)}, kHalf, ""},
           {2.25, {}, kRest, kStale2},
           {20.5,
            {command(thrustOnly(49), 0.5), command(thrustOnly(55), 1.25),
             command(thrustOnly(61), 2), command(thrustOnly(65), 2.5)},
            kRest,
            ignored("20 s ago")},
           {20.75, {command(thrustOnly(65))}, kThrust65, ""},
       }},
      {"a late command within the limit, rested by its posting time",
       "",
       "",
       {
           {1.5, {command(kFullAhead, 0)}, kFull, ""},
           {2, {}, kFull, ""},
           {2.25, {}, kRest, kStale2},
       }},
      {"the clock set back",
       "",
       "",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {-600, {}, kRest, kAhead2},
           // From a poster whose clock was not set back.
           {-599.75, {command(kHalfAhead, 0.25)}, kRest, ignored("600 s ahead of the clock")},
           {-599.5, {command(kHalfAhead)}, kHalf, ""},
           {-597.25, {}, kRest, kStale2},
       }},
      {"the clock set forward",
       "",
       "",
       {
           {0, {command(kFullAhead)}, kFull, ""},
           {600, {}, kRest, kStale2},
           {600.25, {command(kHalfAhead, 0.25)}, kRest, ignored("600 s ago")},
           {600.5, {command(kHalfAhead)}, kHalf, ""},
       }},
      {"CommandTimeout = 0 takes every command",
       "  CommandTimeout = 0\n",
       "CommandTimeout = 0: actuator commands are not timed.\n",
       {
           {3, {command(kFullAhead, 0)}, kFull, ""},
           {-600, {}, kFull, ""},
           {-599, {command(kHalfAhead, 5000)}, kHalf, ""},
           {3600, {}, kHalf, ""},
       }},
  };
  for (const Case& c : cases) run(c);
}

TEST_F(HullLinkCommandTimeout, AValueThatIsNoTimeKeepsTheDefault) {
  for (const char* value : {"-1", "abc", "2s", "1e400", "-0.5", "nan"}) {
    SCOPED_TRACE(value);
    const Case c{value,
                 std::string("  CommandTimeout = ") + value + "\n",
                 std::string("Ignored CommandTimeout = ") + value +
                     ": not a number of seconds (0 or more); keeping 2.\n",
                 {
                     {0, {command(kFullAhead)}, kFull, ""},
                     {2.0, {}, kFull, ""},
                     {2.25, {}, kRest, kStale2},
                 }};
    clock.Set(kStart);
    startAgainstBoard(c);
    EXPECT_EQ(app->commandTimeout(), 2.0);
    play(c);
    stop();
  }
}

TEST_F(HullLinkCommandTimeout, TheLimitIsReadFromTheBlock) {
  struct Row {
    const char* line;
    double seconds;
  };
  const Row rows[] = {{"", 2.0},
                      {"  CommandTimeout = 5\n", 5.0},
                      {"  commandtimeout = 0.25\n", 0.25},
                      {"  CommandTimeout = 1e3\n", 1000.0},
                      {"  CommandTimeout = 0\n", 0.0}};
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    start("", {}, row.line);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app->commandTimeout(), row.seconds) << row.line;
    harness.reset();
    app.reset();
  }
}

// Manual commands come through the bus: once it has been down longer than the limit, nobody can
// change them, so the board rests (in drive mode 2 still) until the operator's next command. The
// last posting, handed again when the link rejoins the server, is not a next command.
TEST_F(HullLinkCommandTimeout, InManualModeABusOutageLongerThanTheLimitRestsTheBoard) {
  const char* const kDrive50 = R"({"Thrust": 50, "Heading": 0})";
  const char* const kOutage2 =
      "The bus has been down for more than 2 s in manual mode: sending the rest frame until the "
      "next manual drive command.\n";
  const Case busUp{"bus up",
                   "",
                   "",
                   {
                       {0, {manualEnable(1), manualDrive(kDrive50)}, kManual50, ""},
                       {3600, {}, kManual50, ""},  // not timed while the bus is up
                   }};
  const Case busDown{"bus down",
                     "",
                     "",
                     {
                         {3600.25, {}, kManual50, ""},  // first seen down
                         {3602.25, {}, kManual50, ""},  // down as long as the limit
                         {3602.5, {}, kManualRest, kOutage2},
                         {3700, {}, kManualRest, ""},
                     }};
  const Case busBack{"bus back",
                     "",
                     "",
                     {
                         {3700.25, {manualDrive(kDrive50, 0)}, kManualRest, ""},  // handed again
                         {3700.5, {manualDrive(R"({"Thrust": 40, "Heading": 0})")}, kManual40, ""},
                         {7300, {}, kManual40, ""},
                     }};
  clock.Set(kStart);
  startAgainstBoard(busUp);
  play(busUp);
  harness->SetConnected(false);
  play(busDown);
  harness->SetConnected(true);
  play(busBack);
  stop();
}

// A manual drive command is the operator's command to the link that ran when it was posted: a
// link that starts (or restarts) in manual mode rests the board until the operator's next one,
// and one stamped ahead of the clock (posted before the clock was set back) does not drive.
TEST_F(HullLinkCommandTimeout, InManualModeOnlyADriveCommandPostedSinceTheStartDrives) {
  const char* const kDrive50 = R"({"Thrust": 50, "Heading": 0})";
  run({"started in manual mode",
       "",
       "",
       {
           {0,
            {manualEnable(1), manualDrive(kDrive50, -60)},
            kManualRest,
            "Ignored uManual_drive_cmd from pTester: posted 60.0 s ago, before this program "
            "started.\n"},
           {0.25, {manualDrive(kDrive50, -60)}, kManualRest, ""},  // handed again: no second line
           {0.5,
            {manualDrive(kDrive50, 30.5)},
            kManualRest,
            "Ignored uManual_drive_cmd from pTester: posted 30.0 s ahead of the clock, before the "
            "clock was set back.\n"},
           {0.75, {manualDrive(R"({"Thrust": 40, "Heading": 0})")}, kManual40, ""},
       }});
}

// The board must not go on driving with the last command once the link has stopped: a real board
// keeps its last frame.
TEST_F(HullLinkCommandTimeout, StoppingTheLinkSendsTheRestFrameBeforeClosing) {
  const Case c{"driving", "", "", {{0, {command(kFullAhead)}, kFull, ""}}};
  clock.Set(kStart);
  startAgainstBoard(c);
  play(c);
  testing::internal::CaptureStderr();
  harness.reset();
  app.reset();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Stopping: the rest frame went to the board.\n");
  ASSERT_TRUE(board->waitForPeerClose(kWait));
  EXPECT_EQ(lastFrame(), restFrame);
  board.reset();
}

}  // namespace
