// The telemetry set on the fake clock, received on the fixture's own UDP listener: pacing,
// Announce every second send, every field and its source, and the mail that feeds them.
#include <cmath>
#include <map>

#include "Angles.h"
#include "TopsideLinkFixture.h"

namespace {

using Set = std::vector<std::unique_ptr<IMC::Message>>;

class Telemetry : public TopsideLinkFixture {
 protected:
  // The VehicleIP given here is the address the Announce test expects in the imc+tcp service.
  void SetUp() override { start("VehicleName = alpha\nVehicleIP = 10.1.2.3\n"); }

  // One step, and the set it sent (up to its last message, the VehicleState).
  Set sendOnce() {
    // Each Step sends at most one set, and the fake clock moves while the step waits for its turn.
    harness->Step();
    Set set;
    // Reading stops at the VehicleState so that datagrams of a later set stay queued for the next
    // call. If receiveTelemetry yields null first, the loop ends with what it has.
    while (std::unique_ptr<IMC::Message> message = receiveTelemetry()) {
      const bool last = message->getId() == IMC::VehicleState::c_id;
      set.push_back(std::move(message));
      if (last) break;
    }
    // An empty set only records a failure, so the caller still gets the empty vector and its find
    // calls add their own failures.
    EXPECT_FALSE(set.empty());
    return set;
  }
  // The set of the step after `mail`.
  Set sendAfter(std::initializer_list<CMOOSMsg> mail) {
    // The mail is delivered before the step, so the set that step sends already reflects it.
    harness->Mail(mail);
    return sendOnce();
  }

  // Returns the first message of the set whose id is T's. When there is none it records a
  // non-fatal failure and returns a default-built static T, so callers can read fields without a
  // null check.
  template <typename T>
  static const T& find(const Set& set) {
    for (const auto& message : set)
      if (message->getId() == T::c_id) return static_cast<const T&>(*message);
    ADD_FAILURE() << "no " << T::c_name << " in the set";
    static const T none;
    return none;
  }

  // "Entity.Parameter" -> value text, from the MsgList.
  static std::map<std::string, std::string> parameters(const Set& set) {
    std::map<std::string, std::string> values;
    // Every item of the MsgList must be EntityParameters. Each of its parameters becomes the key
    // "entity.parameter", and a repeated key keeps the last value.
    for (const IMC::Message* item : find<IMC::MsgList>(set).msgs) {
      EXPECT_EQ(item->getId(), IMC::EntityParameters::c_id);
      const auto& entity = static_cast<const IMC::EntityParameters&>(*item);
      for (const IMC::EntityParameter* parameter : entity.params)
        values[entity.name + "." + parameter->name] = parameter->value;
    }
    return values;
  }

  // Device-monitor mail is posted as text under uDevice_monitor_fb, the first key the app
  // subscribes to.
  static CMOOSMsg record(const std::string& json) {
    return MOOS::AppHarness::Str("uDevice_monitor_fb", json);
  }
};

TEST_F(Telemetry, SetsGoOutHalfASecondApartWithAnnounceEverySecondTime) {
  using Ids = std::vector<uint16_t>;
  // The order every set must keep; VehicleState comes last, which sendOnce relies on.
  const Ids plain = {IMC::PlanControlState::c_id, IMC::MsgList::c_id, IMC::EstimatedState::c_id,
                     IMC::VehicleState::c_id};
  Ids withAnnounce = plain;
  withAnnounce.insert(withAnnounce.begin(), IMC::Announce::c_id);
  // Sends 2 and 4 carry the Announce, and sends 1 and 3 do not.
  for (int send = 1; send <= 4; ++send) {
    SCOPED_TRACE(send);
    const double before = clock.Now();
    const Set set = sendOnce();
    // Exactly 0.5 s of fake time passes in each step, so the step blocks until half a second after
    // the previous send.
    EXPECT_EQ(clock.Now() - before, 0.5) << "the step waits for its turn";
    Ids ids;
    for (const auto& message : set) {
      ids.push_back(message->getId());
      EXPECT_EQ(message->getSource(), 20);
      EXPECT_EQ(message->getSourceEntity(), 62);
      EXPECT_EQ(message->getDestination(), 0);
      EXPECT_EQ(message->getDestinationEntity(), 255);
      // The timestamp is the clock value before the step, not the one after the 0.5 s wait.
      EXPECT_EQ(message->getTimeStamp(), before) << "stamped when built, before the wait";
    }
    EXPECT_EQ(ids, send % 2 == 0 ? withAnnounce : plain);
  }
  // A step that comes late sends at once; a clock set back holds a step for one period only.
  clock.Advance(0.7);
  double before = clock.Now();
  sendOnce();
  EXPECT_EQ(clock.Now(), before);
  // With the clock 1000 s behind the last send, the step waits 0.5 s rather than 1000.5 s.
  clock.Set(clock.Now() - 1000);
  before = clock.Now();
  sendOnce();
  EXPECT_EQ(clock.Now() - before, 0.5);
}

TEST_F(Telemetry, AnnounceNamesTheVehicleAndItsServices) {
  // The first set has no Announce, so the Announce is read from the second set, which also carries
  // the record mailed before it.
  const Set set = sendOnce();  // the first send has no Announce
  const Set next = sendAfter({record(R"({"currentLat": 45, "currentLon": -90, "depth": 12.5,
                                        "height": 3})")});
  const auto& announce = find<IMC::Announce>(next);
  EXPECT_EQ(announce.sys_name, "alpha");
  EXPECT_EQ(announce.sys_type, IMC::SYSTEMTYPE_UUV);
  EXPECT_EQ(announce.owner, 0);
  // The record's degrees become radians: 45 is pi/4 and -90 is -pi/2.
  EXPECT_DOUBLE_EQ(announce.lat, angles::kPi / 4);
  EXPECT_DOUBLE_EQ(announce.lon, -angles::kPi / 2);
  EXPECT_EQ(announce.height, 12.5f) << "the depth, not the height";
  // The imc+tcp entry is built from the VehicleIP setting and the port the console server listens
  // on.
  EXPECT_EQ(announce.services,
            "dune://0.0.0.0/version/2022.04.0;imc+info://0.0.0.0/version/5.4.30-8be592a;"
            "imc+tcp://10.1.2.3:" +
                std::to_string(app->consolePort()) + "/");
  // EstimatedState gets the same latitude, takes its height from the record's height member (3)
  // and its depth from depth (12.5).
  const auto& state = find<IMC::EstimatedState>(next);
  EXPECT_DOUBLE_EQ(state.lat, angles::kPi / 4);
  EXPECT_EQ(state.height, 3.0f);
  EXPECT_EQ(state.depth, 12.5f);
}

TEST_F(Telemetry, HeadingBecomesPsiInRadians) {
  // Pairs of yaw in degrees and expected psi in radians. 270 maps to -pi/2, so headings past 180
  // come out negative, and 360 maps to 0.
  const std::vector<std::pair<double, double>> cases = {{90, angles::kPi / 2},
                                                        {270, -angles::kPi / 2},
                                                        {180, angles::kPi},
                                                        {0, 0},
                                                        {360, 0},
                                                        {400, 0},
                                                        {-10, 0}};
  for (const auto& [yaw, psi] : cases) {
    SCOPED_TRACE(yaw);
    // Each case mails a one-member record and reads the EstimatedState of the very next set.
    const Set set = sendAfter({record(R"({"yaw": )" + std::to_string(yaw) + "}")});
    const auto& state = find<IMC::EstimatedState>(set);
    EXPECT_EQ(state.psi, static_cast<float>(psi));
    // Comparing the sign as well makes 180 fail if it came out as -pi, whose float equals pi in
    // magnitude.
    EXPECT_GE(static_cast<double>(state.psi) * (psi < 0 ? -1 : 1), 0) << "no wrap to the far side";
  }
}

TEST_F(Telemetry, TheDeviceRecordIsTakenWholeOrNotAtAll) {
  const std::string full = R"({"driveMode": 255, "referenceLon": 121.5, "referenceLat": 31.25,
      "referenceAltitude": 0, "currentLon": 121.5, "currentLat": 31.25, "currentAltitude": 0,
      "north": 12.5, "east": -3.25, "depth": 4.5, "roll": 1.5, "pitch": -2.5, "yaw": 90,
      "insVX": 0.5, "dvlVX": 1.25, "dvlVY": -0.5, "dvlVZ": 0.125, "height": 2, "rpm": -300,
      "lightEnable": 1, "batteryVoltage": 15, "batteryLevel": 60, "batteryTemp": 25.5,
      "faultLeakSensor": 2147483649, "iridium": 255, "throwingLoadEnable": 255,
      "dvlStatus": 3})";
  // Every member is present and readable, so this record sets both the EstimatedState and the
  // parameter list.
  Set set = sendAfter({record(full)});
  const auto& state = find<IMC::EstimatedState>(set);
  // Roll 1.5 and pitch -2.5 reach phi and theta unchanged, with no degree-to-radian step.
  EXPECT_EQ(state.phi, 1.5f) << "roll and pitch as the record gives them";
  EXPECT_EQ(state.theta, -2.5f);
  // vx, vy and vz come from the DVL velocities. insVX is not used.
  EXPECT_EQ(state.vx, 1.25f);
  EXPECT_EQ(state.vy, -0.5f);
  EXPECT_EQ(state.vz, 0.125f);
  EXPECT_EQ(state.depth, 4.5f);
  // x and u stay 0 even though the record gives north 12.5 and insVX 0.5.
  EXPECT_EQ(state.x, 0.0f);
  EXPECT_EQ(state.u, 0.0f);
  // Controller.Temp is 0 because no CPUTemperature mail has arrived yet. The record's numbers
  // appear as their shortest text, so 25.5 stays "25.5" and 15 becomes "15".
  const std::map<std::string, std::string> expected = {
      {"Battery.Voltage", "15"},      {"Battery.FuelLevel", "60"},   {"Battery.Temp", "25.5"},
      {"Controller.Temp", "0"},       {"Thrust.Rpm", "-300"},        {"DVL.Status", "3"},
      {"IndicatorLight.Status", "1"}, {"ThrowingLoad.Status", "255"}};
  EXPECT_EQ(parameters(set), expected);

  // A record with one member that cannot be read changes nothing.
  for (const std::string bad :
       {R"({"yaw": "east", "batteryVoltage": 1})", R"({"batteryVoltage": -1, "yaw": 1})",
        R"({"batteryLevel": 4294967296, "yaw": 1})", R"({"rpm": 1e10, "yaw": 1})",
        R"({"depth": [1], "yaw": 1})", R"({"yaw": 1e39})", "[1, 2]", "not json"}) {
    // Each bad record also holds a readable yaw or voltage. An update from only part of a record
    // would therefore change psi or the parameters. 1e39 is beyond the float range, and 4294967296
    // is 2^32.
    SCOPED_TRACE(bad);
    set = sendAfter({record(bad)});
    // psi stays at pi/2 from the full record's yaw of 90.
    EXPECT_EQ(find<IMC::EstimatedState>(set).psi, static_cast<float>(angles::kPi / 2));
    EXPECT_EQ(parameters(set), expected);
  }
}

TEST_F(Telemetry, TheCpuTemperatureComesFromItsTextOrNumber) {
  // Steps run in order on one app. "Failed" keeps the previous 47.5. "48.125 C" is read from its
  // leading number. "hot" gives 0. A large value is printed with six significant digits.
  const std::vector<std::pair<CMOOSMsg, std::string>> steps = {
      {MOOS::AppHarness::Str("CPUTemperature", "47.5"), "47.5"},
      {MOOS::AppHarness::Str("CPUTemperature", "Failed"), "47.5"},
      {MOOS::AppHarness::Num("CPUTemperature", 52.25), "52.25"},
      {MOOS::AppHarness::Str("CPUTemperature", "48.125 C"), "48.125"},
      {MOOS::AppHarness::Str("CPUTemperature", "hot"), "0"},
      {MOOS::AppHarness::Num("CPUTemperature", 1234567.0), "1.23457e+06"},
  };
  for (const auto& [mail, text] : steps) {
    // The trace shows both the text and the number, since a step's mail may be of either kind.
    SCOPED_TRACE(mail.GetString() + std::to_string(mail.GetDouble()));
    EXPECT_EQ(parameters(sendAfter({mail}))["Controller.Temp"], text);
  }
}

TEST_F(Telemetry, TaskFeedbackSetsThePlanAndVehicleStates) {
  struct Row {
    const char* name;
    // Rows after a posted record keep the states that record left whenever their own feedback is
    // empty.
    std::string feedback;  // empty: no record posted
    uint8_t state;
    std::string planId;
    int32_t planEta;
    float progress;
    std::string manId;
    uint16_t manType;
    uint8_t outcome;
    uint8_t opMode;
    uint16_t maneuverType;
    double maneuverStart;
  };
  // Builds a well-formed feedback record for task p1 with destination wp2, error code 3 and the
  // given state. `extra` is inserted just before the closing brace.
  auto feedback = [](int state, const std::string& extra = "") {
    return R"({"destName": "wp2", "errorCode": 3, "taskName": "p1", "state": )" +
           std::to_string(state) + extra + "}";
  };
  // Feedback state 0 gives plan state 0 and op mode 2. State 1 gives 1 and 0, 2 gives 0 and 4, 3
  // gives 3 and 3, 5 gives 2 and 0, and the unlisted 4 gives 0 and 0. The outcome 87 for error
  // code 1111 is 1111 modulo 256. The last four rows cannot be read, and they set every field to
  // zero or empty rather than to the values before any record.
  const std::vector<Row> rows = {
      {"before any record", "", 1, "", -1, -1.0f, "", 450, 0, 0, 65535, -1.0},
      {"fault", feedback(0), 0, "p1", -1, -1.0f, "wp2", 450, 3, 2, 65535, -1.0},
      {"idle", feedback(1), 1, "p1", -1, -1.0f, "wp2", 450, 3, 0, 65535, -1.0},
      {"manual", feedback(2), 0, "p1", -1, -1.0f, "wp2", 450, 3, 4, 65535, -1.0},
      {"running", feedback(3), 3, "p1", -1, -1.0f, "wp2", 450, 3, 3, 65535, -1.0},
      {"configuring", feedback(5), 2, "p1", -1, -1.0f, "wp2", 450, 3, 0, 65535, -1.0},
      {"unknown status", feedback(4), 0, "p1", -1, -1.0f, "wp2", 450, 3, 0, 65535, -1.0},
      {"fault record code", R"({"destName": "", "errorCode": 1111, "taskName": "p1",
        "state": 0})",
       0, "p1", -1, -1.0f, "", 450, 87, 2, 65535, -1.0},
      {"not JSON", "{", 0, "", 0, 0.0f, "", 0, 0, 0, 0, 0.0},
      {"taskName an object", R"({"taskName": {"a": 1}, "state": 3})", 0, "", 0, 0.0f, "", 0, 0, 0,
       0, 0.0},
      {"negative errorCode", R"({"errorCode": -1, "state": 3})", 0, "", 0, 0.0f, "", 0, 0, 0, 0,
       0.0},
      {"state a text", R"({"state": "running"})", 0, "", 0, 0.0f, "", 0, 0, 0, 0, 0.0},
  };
  // Rows share one app and run top to bottom. The first row posts nothing, so it sees the states
  // before any record.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.feedback.empty())
      harness->Mail({MOOS::AppHarness::Str("uMission_task_fb", row.feedback)});
    const Set set = sendOnce();
    const auto& plan = find<IMC::PlanControlState>(set);
    EXPECT_EQ(plan.state, row.state);
    EXPECT_EQ(plan.plan_id, row.planId);
    EXPECT_EQ(plan.plan_eta, row.planEta);
    EXPECT_EQ(plan.plan_progress, row.progress);
    EXPECT_EQ(plan.man_id, row.manId);
    EXPECT_EQ(plan.man_type, row.manType);
    EXPECT_EQ(plan.man_eta, row.planEta);
    EXPECT_EQ(plan.last_outcome, row.outcome);
    const auto& vehicle = find<IMC::VehicleState>(set);
    EXPECT_EQ(vehicle.op_mode, row.opMode);
    EXPECT_EQ(vehicle.maneuver_type, row.maneuverType);
    EXPECT_EQ(vehicle.maneuver_stime, row.maneuverStart);
    EXPECT_EQ(vehicle.maneuver_eta, row.maneuverType);
    EXPECT_EQ(vehicle.last_error_time, row.maneuverStart);
    EXPECT_EQ(vehicle.error_count, 0);
    EXPECT_EQ(vehicle.control_loops, 0u);
  }
}

TEST_F(Telemetry, InputsAreSubscribedInOrderAndReadWhateverTheirKind) {
  // The app subscribes to exactly these three keys, in this order.
  EXPECT_EQ(harness->Registrations(),
            (std::vector<std::string>{"uDevice_monitor_fb", "uMission_task_fb", "CPUTemperature"}));
  const std::string running =
      R"({"destName": "wp2", "errorCode": 3, "taskName": "p1", "state": 3})";
  EXPECT_EQ(
      find<IMC::PlanControlState>(sendAfter({MOOS::AppHarness::Str("uMission_task_fb", running)}))
          .state,
      3);
  // A numeric posting reads as an empty text: the states go back to those before any record.
  const Set set = sendAfter({MOOS::AppHarness::Num("uMission_task_fb", 3)});
  // The values match the "before any record" row of the feedback test: plan state 1, no plan id
  // and maneuver type 65535.
  EXPECT_EQ(find<IMC::PlanControlState>(set).state, 1);
  EXPECT_EQ(find<IMC::PlanControlState>(set).plan_id, "");
  EXPECT_EQ(find<IMC::VehicleState>(set).maneuver_type, 65535);
}

// Has no SetUp, so each case chooses its own settings and starts the app itself.
class AnnouncedAddress : public TopsideLinkFixture {};

TEST_F(AnnouncedAddress, VehicleIpOrTheFirstInterfaceOrLoopbackWithOneLine) {
  // An explicit address, a host name and no setting at all.
  for (const std::string setting : {"VehicleIP = 192.168.7.9", "VehicleIP = vehicle.local", ""}) {
    SCOPED_TRACE(setting);
    // The harness is dropped before the app it was built on, then both are made again by start.
    harness.reset();
    app.reset();
    // Both streams are captured over start, so the announcement line and any complaint about
    // VehicleIP can be checked.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    start(setting);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string address = app->announcedAddress();
    // The announcement appears exactly once and names the same address the app reports.
    EXPECT_EQ(linesStartingWith(output, "Announcing the IMC server at " + address + " (from "), 1u)
        << output;
    if (setting == "VehicleIP = 192.168.7.9") {
      EXPECT_EQ(address, "192.168.7.9");
    } else {
      // The first non-loopback address, or the loopback one where there is none.
      EXPECT_TRUE(address == "127.0.0.1" || address.rfind("127.", 0) != 0) << address;
    }
    // Only the host-name setting makes the app complain about VehicleIP on stderr.
    EXPECT_EQ(errors.find("VehicleIP") != std::string::npos, setting == "VehicleIP = vehicle.local")
        << errors;
  }
}

}  // namespace
