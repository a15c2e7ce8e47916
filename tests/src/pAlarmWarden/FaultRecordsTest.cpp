// The fault cycle: what it posts and when, the exact record texts, and the monitors' rules for
// mission and motion codes, fault masks, the battery level and the fixed processes.
#include <cstdio>
#include <limits>

#include "FaultInputs.h"
#include "WardenFixture.h"

namespace {

using Ids = std::vector<int>;
using Names = std::vector<std::string>;

// Warnings go to record 1 and level-2 and level-3 faults to records 2 and 3; a record with any
// fault reports its own number as FaultLevel, and an empty one reports 0.
const char* const kRecord1 = "uAWD_errorMsg1_fb";
const char* const kRecord2 = "uAWD_errorMsg2_fb";
const char* const kRecord3 = "uAWD_errorMsg3_fb";

// A record with no faults, after withoutTime has put TIME in place of the current time.
const char* const kEmptyRecord =
    "{\n\t\"CurrentTime\" : \"TIME\",\n\t\"FaultLevel\" : 0,\n\t\"FaultMsgs\" : null\n}\n";

// Fault-cycle tests on the warden app driven through the harness; each start() begins a fresh run
// at time kStart.
class FaultRecords : public WardenFixture {
 protected:
  // A device-monitor record with one member set.
  static CMOOSMsg deviceMember(const std::string& name, const std::string& value) {
    // The battery level of 80 is above the warning threshold of 20, so only the named member can
    // raise a fault.
    return device("{\"" + name + "\": " + value + ", \"batteryLevel\": 80}");
  }
};

// The first step runs a fault cycle at once, and that cycle posts every key below in this exact
// order.
TEST_F(FaultRecords, EachCyclePostsEverythingInOrderAndTheFirstStepRunsOne) {
  start();
  step(0.25);
  Names keys;
  for (const CMOOSMsg& msg : harness->TakePostings()) keys.push_back(msg.GetKey());
  EXPECT_EQ(keys, Names({"CPUTemperature", "Current_Time", kRecord1, kRecord2, kRecord3,
                         "MoosAppStatus", "m_curr_time", "APPCAST"}));
  for (const char* record : {kRecord1, kRecord2, kRecord3})
    EXPECT_EQ(withoutTime(lastText(record)), kEmptyRecord) << record;
  EXPECT_EQ(lastText("MoosAppStatus"),
            "{\n\t\"pDriveLoop\" : \n\t{\n\t\t\"Status\" : null\n\t},\n"
            "\t\"pHullLink\" : \n\t{\n\t\t\"Status\" : null\n\t},\n"
            "\t\"pLogVault\" : \n\t{\n\t\t\"Status\" : null\n\t},\n"
            "\t\"pSortieWatch\" : \n\t{\n\t\t\"Status\" : null\n\t},\n"
            "\t\"pTopsideLink\" : \n\t{\n\t\t\"Status\" : null\n\t}\n}\n");
  // m_curr_time carries the app's time, which is kStart plus the 0.25 s step.
  EXPECT_EQ(numbersOf("m_curr_time").back(), kStart + 0.25);
  // Every digit is replaced by 0, so only the date and time layout is checked.
  EXPECT_EQ(std::regex_replace(lastText("Current_Time"), std::regex("[0-9]"), "0"),
            "0000-00-00 00:00:00");
}

TEST_F(FaultRecords, RecordTextsAreExact) {
  // Watching pHullLink makes its load count, so the posted load of 91.256, which is over 80,
  // raises overload 1001.
  start("watch = pHullLink");
  // One mail, traced: motion 1 gives 1101 and mission 12 gives 806 in record 2; battery 5 is below
  // 20 and gives warning 700 in record 1; leak mask 5 has bits 0 and 2 set and gives 1 and 3 in
  // record 3; thrust mask 1 gives 701.
  mailAt(0.5, {num("uMotion_fault_fb", 1), num("uMission_fault_fb", 12),
               device(R"({"batteryLevel": 5, "faultLeakSensor": 5, "faultThrust": 1})"),
               str("PHULLLINK_STATUS", "MOOSName=pHullLink,cpuload=91.256")});
  step();
  // Fault members are written in name order, and each FirstRecvTime is the mail time of 1000.5.
  EXPECT_EQ(withoutTime(lastText(kRecord1)),
            "{\n\t\"CurrentTime\" : \"TIME\",\n\t\"FaultLevel\" : 1,\n\t\"FaultMsgs\" : \n\t{\n"
            "\t\t\"uBattery_level_warning\" : \n\t\t{\n\t\t\t\"FaultID\" : \n\t\t\t[\n"
            "\t\t\t\t700\n\t\t\t],\n\t\t\t\"FirstRecvTime\" : 1000.5,\n"
            "\t\t\t\"Source\" : \"AUV\"\n\t\t},\n"
            "\t\t\"uSoftWare_appOverload_fault\" : \n\t\t{\n\t\t\t\"FaultID\" : \n\t\t\t[\n"
            "\t\t\t\t1001\n\t\t\t],\n\t\t\t\"FirstRecvTime\" : 1000.5,\n"
            "\t\t\t\"Source\" : \"MOOSDB\"\n\t\t}\n\t}\n}\n");
  EXPECT_EQ(withoutTime(lastText(kRecord2)),
            "{\n\t\"CurrentTime\" : \"TIME\",\n\t\"FaultLevel\" : 2,\n\t\"FaultMsgs\" : \n\t{\n"
            "\t\t\"uMission_status_fault\" : \n\t\t{\n\t\t\t\"FaultID\" : \n\t\t\t[\n"
            "\t\t\t\t806\n\t\t\t],\n\t\t\t\"FirstRecvTime\" : 1000.5,\n"
            "\t\t\t\"Source\" : \"SortieWatch\"\n\t\t},\n"
            "\t\t\"uMotion_control_fault\" : \n\t\t{\n\t\t\t\"FaultID\" : \n\t\t\t[\n"
            "\t\t\t\t1101\n\t\t\t],\n\t\t\t\"FirstRecvTime\" : 1000.5,\n"
            "\t\t\t\"Source\" : \"DriveLoop\"\n\t\t},\n"
            "\t\t\"uPropeller_status_fault\" : \n\t\t{\n\t\t\t\"FaultID\" : \n\t\t\t[\n"
            "\t\t\t\t701\n\t\t\t],\n\t\t\t\"FirstRecvTime\" : 1000.5,\n"
            "\t\t\t\"Source\" : \"AUV\"\n\t\t}\n\t}\n}\n");
  EXPECT_EQ(withoutTime(lastText(kRecord3)),
            "{\n\t\"CurrentTime\" : \"TIME\",\n\t\"FaultLevel\" : 3,\n\t\"FaultMsgs\" : \n\t{\n"
            "\t\t\"uSensor_leakage_fault\" : \n\t\t{\n\t\t\t\"FaultID\" : \n\t\t\t[\n"
            "\t\t\t\t1,\n\t\t\t\t3\n\t\t\t],\n\t\t\t\"FirstRecvTime\" : 1000.5,\n"
            "\t\t\t\"Source\" : \"AUV\"\n\t\t}\n\t}\n}\n");
  // The load is kept as text rounded to two decimals, so 91.256 becomes 91.26.
  EXPECT_EQ(lastRecord("MoosAppStatus")["pHullLink"]["CpuLoad"], "91.26");
  EXPECT_EQ(lastRecord("MoosAppStatus")["pHullLink"]["Status"], "OK");

  // The report body: the five load lines, then each record without its last line break.
  harness->Mail({str("APPCAST_REQ", "")});
  step(0.1);
  const std::string report = app->getLastReport();
  std::string body =
      "HLK_cpuload:91.26\nLGV_cpuload:0\nDLP_cpuload:0\nTLK_cpuload:0\n"
      "SKW_cpuload:0\n";
  for (const char* record : {kRecord1, kRecord2, kRecord3}) {
    const std::string text = lastText(record);
    // The last character of each record, its final line break, is dropped before the records are
    // joined with newlines.
    body += "\n" + text.substr(0, text.size() - 1);
  }
  EXPECT_NE(report.find(body), std::string::npos) << report;
}

// Faults are latched: a later code of 0 removes nothing, all four cycles repost the same record,
// and the first-seen time stays that of the first cycle.
TEST_F(FaultRecords, RecordsKeepTheirFaultsAndAreRepostedAtEveryCycle) {
  start();
  mail({num("uMotion_fault_fb", 1)});
  cycle();
  mail({num("uMotion_fault_fb", 0)});
  for (int i = 0; i < 3; ++i) cycle();
  const auto postings = textsOf(kRecord2);
  ASSERT_EQ(postings.size(), 4u);
  for (const std::string& text : postings) {
    Json::Value record;
    ASSERT_TRUE(jsontext::parseJson(text, record));
    EXPECT_EQ(record["FaultLevel"], 2);
    EXPECT_EQ(record["FaultMsgs"]["uMotion_control_fault"]["FaultID"][0], 1101);
    EXPECT_EQ(record["FaultMsgs"]["uMotion_control_fault"]["FirstRecvTime"], kStart + 1);
  }
}

// Mission codes: 1 to 3 give 801 to 803, 11 gives 805, 12 to 14 give 806, and any other non-zero
// code gives 9999; 0 adds nothing. A code repeated in consecutive cycles is added once, and it is
// added again after a 0 or a different code.
TEST_F(FaultRecords, MissionCodeTable) {
  struct Case {
    std::vector<double> codes;  // one per cycle
    Ids ids;
  };
  const Case cases[] = {
      {{1, 1, 0, 1}, {801, 801}},
      {{4}, {9999}},
      {{3}, {803}},
      {{13}, {806}},
      {{-1}, {9999}},
      {{15}, {9999}},
      {{11, 12, 14}, {805, 806, 806}},
      {{2, 1, 2}, {802, 801, 802}},
      {{0, 0}, {}},
      {{1e10}, {9999}},
  };
  for (const Case& c : cases) {
    start();
    for (double code : c.codes) {
      mail({num("uMission_fault_fb", code)});
      cycle();
    }
    // The number of codes sent identifies the failing case.
    EXPECT_EQ(faultIds(kRecord2, "uMission_status_fault"), c.ids) << c.codes.size();
    EXPECT_EQ(faultLevel(kRecord2), c.ids.empty() ? 0 : 2);
  }
  // Only the code last received before a cycle counts.
  start();
  // Two codes arrive in one batch before the cycle; only the later code, 3, is raised.
  mail({num("uMission_fault_fb", 1), num("uMission_fault_fb", 3)});
  cycle();
  EXPECT_EQ(faultIds(kRecord2, "uMission_status_fault"), Ids({803}));
  // A code that keeps changing fills the list to its bound, with one warning.
  start();
  // Alternating 1 and 2 adds a new identifier at every cycle; past the bound the 10 extra cycles
  // add none and raise one run warning with a count of 10.
  for (std::size_t i = 0; i < AlarmWarden::kMaxMissionFaultIds + 10; ++i) {
    mail({num("uMission_fault_fb", i % 2 == 0 ? 1 : 2)});
    cycle();
  }
  EXPECT_EQ(faultIds(kRecord2, "uMission_status_fault").size(), AlarmWarden::kMaxMissionFaultIds);
  ASSERT_EQ(app->getRunWarnings().size(), 1u);
  EXPECT_EQ(app->getRunWarnings()[0].count, 10u);
}

// A mission fault code reports an event task management has already handled. The server hands a
// restarted fault handler the last code as the variable's current value: it is not raised again,
// so a restart clears the latch; a code posted since the start is raised as before, 99 repeated
// at every step included.
TEST_F(FaultRecords, AMissionFaultCodePostedBeforeTheStartIsNotRaised) {
  start();
  testing::internal::CaptureStderr();
  // Posted 30 s before the start, so the code is treated as the server's handed current value and
  // is only reported on stderr.
  mail({num("uMission_fault_fb", 11, kStart - 30)});
  cycle();
  // The text is posted at kStart - 20 and received 2 s after the start, hence the "22.0 s ago" in
  // the message; it is ignored for its age whatever its content.
  mailAt(2, {AppFixture::str("uMission_fault_fb", "TaskFileError", kStart - 20)});
  cycle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Ignored uMission_fault_fb from pTester: posted 30.0 s ago, before this program "
            "started.\n"
            "Ignored uMission_fault_fb from pTester: posted 22.0 s ago, before this program "
            "started.\n");
  EXPECT_EQ(faultIds(kRecord2, "uMission_status_fault"), Ids({}));
  EXPECT_EQ(faultLevel(kRecord2), 0);

  // 99 sent in three consecutive cycles adds 9999 once, and a different code, 11, then adds 805
  // after it.
  for (int i = 0; i < 3; ++i) {
    mail({num("uMission_fault_fb", 99)});
    cycle();
  }
  mail({num("uMission_fault_fb", 11)});
  cycle();
  EXPECT_EQ(faultIds(kRecord2, "uMission_status_fault"), Ids({9999, 805}));
  EXPECT_EQ(faultLevel(kRecord2), 2);
}

// Motion codes: 1 and 3 give 1101 and 1103 in record 2, and 2 gives 1102 in record 1; 13, 4 and -4
// add nothing. 2.9 truncates to 2, and each identifier appears at most once even after a 0 in
// between.
TEST_F(FaultRecords, MotionCodeTable) {
  struct Case {
    std::vector<double> codes;
    Ids record2;
    Ids record1;
  };
  const Case cases[] = {
      {{1, 2, 13}, {1101, 1103}, {1102}},
      {{1, 0, 1, 3, 4}, {1101, 1103}, {}},
      {{2, 2.9, 0, 2}, {}, {1102}},
      {{-4, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    start();
    for (double code : c.codes) {
      mail({num("uMotion_fault_fb", code)});
      cycle();
    }
    EXPECT_EQ(faultIds(kRecord2, "uMotion_control_fault"), c.record2);
    EXPECT_EQ(faultIds(kRecord1, "uMotion_control_fault"), c.record1);
  }
}

// A mask bit n, counted from 0, gives leak n+1, battery 501+n, emergency battery 509+n and thrust
// 701+n. The list follows the latest non-zero mask, so 5 then 4 leaves only 3, and a mask of 0
// keeps the previous list.
TEST_F(FaultRecords, MaskRuleTable) {
  struct Case {
    const char* member;
    const char* record;
    const char* fault;
    std::vector<double> masks;  // one per cycle
    Ids ids;
  };
  const Case cases[] = {
      {"faultLeakSensor", kRecord3, "uSensor_leakage_fault", {5}, {1, 3}},
      {"faultLeakSensor", kRecord3, "uSensor_leakage_fault", {5, 4}, {3}},
      {"faultLeakSensor", kRecord3, "uSensor_leakage_fault", {5, 4, 0}, {3}},
      {"faultLeakSensor", kRecord3, "uSensor_leakage_fault", {5, 4, 0, 4, 6}, {2, 3}},
      {"faultLeakSensor", kRecord3, "uSensor_leakage_fault", {2147483648.0}, {32}},
      {"faultLeakSensor", kRecord3, "uSensor_leakage_fault", {0, 0}, {}},
      {"faultBattery", kRecord2, "uBattery_status_fault", {256}, {509}},
      {"faultBattery", kRecord2, "uBattery_status_fault", {3}, {501, 502}},
      {"faultEmergencyBattery", kRecord2, "uEmergency_Battery_fault", {1}, {509}},
      {"faultEmergencyBattery", kRecord2, "uEmergency_Battery_fault", {2147483648.0}, {540}},
      {"faultThrust", kRecord2, "uPropeller_status_fault", {1, 0, 1}, {701}},
      {"faultThrust",
       kRecord2,
       "uPropeller_status_fault",
       {4294967295.0},
       {701, 702, 703, 704, 705, 706, 707, 708, 709, 710, 711, 712, 713, 714, 715, 716,
        717, 718, 719, 720, 721, 722, 723, 724, 725, 726, 727, 728, 729, 730, 731, 732}},
  };
  for (const Case& c : cases) {
    start();
    for (double mask : c.masks) {
      // Each mask is sent as the integer text of its 32-bit unsigned value inside a device record.
      mail({deviceMember(c.member, std::to_string(static_cast<uint32_t>(mask)))});
      cycle();
    }
    EXPECT_EQ(faultIds(c.record, c.fault), c.ids) << c.member << " " << c.masks.back();
  }
}

TEST_F(FaultRecords, AMaskSetBeforeTheFirstCycleIsReportedThere) {
  start();
  // Sent before the first step, so the first cycle already reports leak 3 (bit 2 of 4) and battery
  // 501 (bit 0 of 1).
  mail({device(R"({"faultLeakSensor": 4, "faultBattery": 1})")});
  step(0.25);
  EXPECT_EQ(harness->PostingsOf(kRecord3).size(), 1u);
  EXPECT_EQ(faultIds(kRecord3, "uSensor_leakage_fault"), Ids({3}));
  EXPECT_EQ(faultLevel(kRecord3), 3);
  EXPECT_EQ(faultIds(kRecord2, "uBattery_status_fault"), Ids({501}));
  // The first-seen time stays that of the first cycle with a non-zero mask.
  mail({device(R"({"faultLeakSensor": 8})")});
  cycle();
  EXPECT_EQ(faultIds(kRecord3, "uSensor_leakage_fault"), Ids({4}));
  EXPECT_EQ(lastRecord(kRecord3)["FaultMsgs"]["uSensor_leakage_fault"]["FirstRecvTime"],
            kStart + 0.25);
}

// A level below 20, even 19.9, raises warning 700; the warning is latched and stays when the level
// later rises to 50.
TEST_F(FaultRecords, LowBatteryWarnsOnceBelowTwenty) {
  struct Case {
    std::vector<std::string> records;  // one per cycle
    Ids ids;
  };
  const Case cases[] = {
      {{R"({"batteryLevel": 20})"}, {}},
      {{R"({"batteryLevel": 19})", R"({"batteryLevel": 50})", R"({"batteryLevel": 3})"}, {700}},
      {{R"({"batteryLevel": 19.9})"}, {700}},
      {{R"({"faultThrust": 0})"}, {700}},  // no level reads as 0
      {{}, {}},                            // 80 until a record arrives
  };
  for (const Case& c : cases) {
    start();
    for (const std::string& record : c.records) {
      mail({device(record)});
      cycle();
    }
    // One more cycle after the mails, which also gives the case with no records a cycle of its
    // own.
    cycle();
    EXPECT_EQ(faultIds(kRecord1, "uBattery_level_warning"), c.ids) << c.records.size();
  }
}

TEST_F(FaultRecords, UnreadableDeviceRecordsChangeNothing) {
  start();
  // A readable record comes first: true for faultThrust counts as mask 1 (701), and a level of
  // 50.7 raises no warning.
  mail({device(R"({"faultLeakSensor": 1, "faultThrust": true, "batteryLevel": 50.7})")});
  cycle();
  ASSERT_EQ(faultIds(kRecord3, "uSensor_leakage_fault"), Ids({1}));
  ASSERT_EQ(faultIds(kRecord2, "uPropeller_status_fault"), Ids({701}));
  // Negative, over 32 bits, fractional or non-number members, a top-level array, truncated text
  // and an empty text each reject the whole record, so the leak mask of 2 inside them never
  // applies.
  const std::string bad[] = {
      R"({"faultThrust": -1, "faultLeakSensor": 2})",
      R"({"faultLeakSensor": 2, "faultBattery": 4294967296})",
      R"({"faultLeakSensor": 2, "faultBattery": -0.5})",
      R"({"faultLeakSensor": 2, "faultEmergencyBattery": "1"})",
      R"({"faultLeakSensor": 2, "batteryLevel": [1]})",
      R"({"faultLeakSensor": 2, "batteryLevel": {}})",
      R"([{"faultLeakSensor": 2}])",
      R"({"faultLeakSensor": 2)",
      "",
  };
  for (const std::string& text : bad) {
    testing::internal::CaptureStderr();
    mail({device(text)});
    const std::string printed = testing::internal::GetCapturedStderr();
    // Each rejected record prints a single line on stderr that starts with the parse-failure text.
    EXPECT_EQ(printed.rfind("Failed to parse the JSON: ", 0), 0u) << text;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  }
  cycle();
  EXPECT_EQ(faultIds(kRecord3, "uSensor_leakage_fault"), Ids({1}));
  // No battery warning, because the level of 50.7 from the readable record still holds.
  EXPECT_TRUE(faultIds(kRecord1, "uBattery_level_warning").empty());
  // A number posting is not a record either.
  testing::internal::CaptureStderr();
  // A number posted under the device key also prints a failure, since it is no record at all.
  mail({num("uDevice_monitor_fb", 2)});
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST_F(FaultRecords, FixedProcessTable) {
  struct Case {
    std::string load;
    Ids overload;
    std::string line;
  };
  // A load raises an overload only when it is above 80 after rounding to two decimals: 80.004
  // shows as 80 and raises nothing, while 80.006 shows as 80.01 and raises 1001.
  const Case cases[] = {
      {"80.004", {}, "HLK_cpuload:80\n"},
      {"80", {}, "HLK_cpuload:80\n"},
      {"80.006", {1001}, "HLK_cpuload:80.01\n"},
      {"250", {1001}, "HLK_cpuload:250\n"},
  };
  for (const Case& c : cases) {
    start("watch = pHullLink, pLogVault, pDriveLoop, pTopsideLink, pSortieWatch");
    mail({str("PHULLLINK_STATUS", "MOOSName=pHullLink,cpuload=" + c.load)});
    cycle();
    cycle();
    EXPECT_EQ(faultIds(kRecord1, "uSoftWare_appOverload_fault"), c.overload) << c.load;
    harness->Mail({str("APPCAST_REQ", "")});
    step(0.1);
    EXPECT_NE(app->getLastReport().find(c.line), std::string::npos) << c.load;
  }
  // Each overloaded process once, in table order.
  start("watch = pHullLink, pLogVault, pDriveLoop, pTopsideLink, pSortieWatch");
  mail({str("PSORTIEWATCH_STATUS", "MOOSName=pSortieWatch,cpuload=99"),
        str("PDRIVELOOP_STATUS", "MOOSName=pDriveLoop,cpuload=81")});
  cycle();
  mail({str("PHULLLINK_STATUS", "MOOSName=pHullLink,cpuload=85")});
  cycle();
  // pDriveLoop (1003) and pSortieWatch (1005) arrive together and are added in table order;
  // pHullLink (1001) comes a cycle later and is appended after them.
  EXPECT_EQ(faultIds(kRecord1, "uSoftWare_appOverload_fault"), Ids({1003, 1005, 1001}));
}

TEST_F(FaultRecords, AMissingFixedProcessIsReportedOnce) {
  // pOther is watched but is not in the fixed table, so it gets a MISSING status but never an
  // identifier.
  start("watch = pLogVault, pHullLink, pTopsideLink, pOther");
  // At 11 s, past the grace time, only pHullLink is connected, so pLogVault (902) and pTopsideLink
  // (904) are reported missing.
  mailAt(11, {clients("pHullLink")});
  cycle();
  EXPECT_EQ(faultIds(kRecord2, "uSoftWare_appMiss_fault"), Ids({902, 904}));
  EXPECT_EQ(lastRecord(kRecord2)["FaultMsgs"]["uSoftWare_appMiss_fault"]["FirstRecvTime"],
            kStart + 12);
  // Back, and gone again: no second identifier.
  mailAt(13, {clients("pHullLink,pLogVault")});
  cycle();
  mailAt(15, {clients("pHullLink")});
  cycle();
  mailAt(17, {clients("")});
  cycle();
  // pLogVault left again but already had its identifier; only pHullLink, gone for the first time,
  // adds 901.
  EXPECT_EQ(faultIds(kRecord2, "uSoftWare_appMiss_fault"), Ids({902, 904, 901}));
  const Json::Value status = lastRecord("MoosAppStatus");
  // Processes that are not watched stand with a null status only, and are never missing.
  EXPECT_EQ(status["pDriveLoop"], lastRecord("MoosAppStatus")["pSortieWatch"]);
  EXPECT_TRUE(status["pDriveLoop"].isMember("Status"));
  EXPECT_TRUE(status["pDriveLoop"]["Status"].isNull());
  EXPECT_FALSE(status["pDriveLoop"].isMember("CpuLoad"));
  EXPECT_EQ(status["pOther"]["Status"], "MISSING");
  EXPECT_EQ(status["pOther"]["CpuLoad"], "0.00");
}

// An excusal is a lasting fact: the current value the server hands a restarted fault handler
// (the README's remedy for latched records) still excuses that process.
TEST_F(FaultRecords, AnExcusalPostedBeforeTheStartStillExcuses) {
  start("watch = pLogVault, pHullLink");
  // Posted 30 s before the start, yet unlike a mission code it is taken silently, with nothing on
  // stderr.
  const CMOOSMsg excusal = AppFixture::str("EXITED_NORMALLY", "pLogVault", kStart - 30);
  testing::internal::CaptureStderr();
  mail({excusal});
  // The same excusal handed a second time leaves a single entry in the excused list.
  mailAt(11, {clients("pHullLink"), excusal});  // handed again after a reconnection
  cycle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(app->excusedList(), Names({"pLogVault"}));
  EXPECT_EQ(faultIds(kRecord2, "uSoftWare_appMiss_fault"), Ids({}));
  EXPECT_EQ(faultLevel(kRecord2), 0);
  EXPECT_EQ(lastRecord("MoosAppStatus")["pLogVault"]["Status"], "EXCUSED");
}

TEST_F(FaultRecords, CpuTemperatureTable) {
  struct Case {
    std::string file;  // "-": no file
    std::string posted;
  };
  // The file holds thousandths of a degree: leading blanks and text after the number are allowed,
  // while an empty file, a non-number, a blank first line or a missing file all post "Failed".
  const Case cases[] = {
      {"45678\n", "45.678"}, {"45000", "45"},     {"  -1500 degrees\n", "-1.5"},
      {"", "Failed"},        {"abc\n", "Failed"}, {"\n45000\n", "Failed"},
      {"-", "Failed"},
  };
  for (const Case& c : cases) {
    writeTemperature(c.file);
    // "-" stands for no file at all, so the file is removed before the start.
    if (c.file == "-") std::remove(temperature_file.c_str());
    start();
    step(0.25);
    EXPECT_EQ(lastText("CPUTemperature"), c.posted) << c.file;
  }
  // At every step, also between fault cycles; each step reads the file afresh.
  writeTemperature("30000");
  start();
  step(0.25);
  writeTemperature("31000");
  step(0.1);
  // Each step posts the temperature, but only the first step ran a fault cycle, so record 1 has a
  // single posting.
  EXPECT_EQ(textsOf("CPUTemperature"), Names({"30", "31"}));
  EXPECT_EQ(textsOf(kRecord1).size(), 1u);
}

TEST_F(FaultRecords, FaultCyclesRunEveryIntervalWhateverTheReportSetting) {
  struct Case {
    std::string lines;
    size_t reports;  // in 4 s of steps at 4 Hz
  };
  const Case cases[] = {
      {"AppTick = 4\nterm_reporting = false", 1},
      {"AppTick = 4\nterm_report_interval = 2", 3},
      {"AppTick = 4", 9},
  };
  for (const Case& c : cases) {
    start(c.lines);
    // The 17 steps at 0 s, 0.25 s and so on up to 4 s give cycles at the even steps, nine in all.
    for (int i = 0; i <= 16; ++i) step(0.25);
    // 0.4 s at 4 Hz: every second step.
    EXPECT_EQ(textsOf(kRecord3).size(), 9u) << c.lines;
    EXPECT_EQ(textsOf("MoosAppStatus").size(), 9u) << c.lines;
    EXPECT_EQ(textsOf("CPUTemperature").size(), 17u) << c.lines;
    // With reporting off only one report is sent, with a 2 s interval reports come at 0, 2 and 4
    // s, and by default a report goes out with every cycle.
    EXPECT_EQ(textsOf("APPCAST").size(), c.reports) << c.lines;
  }
  // A report on request shows the last cycle's body without running a cycle.
  harness->Mail({str("APPCAST_REQ", "")});
  step(0.01);
  EXPECT_EQ(textsOf(kRecord3).size(), 9u);
  EXPECT_NE(app->getLastReport().find("HLK_cpuload:0\n"), std::string::npos);
}

TEST_F(FaultRecords, OtherMailIsReportedAsUnhandled) {
  start();
  mail({str("TIME", "12:00"), num("TIME", 3), str("SOMETHING_ELSE", "x")});
  // TIME arrives twice, once as text and once as a number, and counts as one warning with a count
  // of 2.
  EXPECT_EQ(runWarnings(), Names({"Unhandled Mail: TIME", "Unhandled Mail: SOMETHING_ELSE"}));
  EXPECT_EQ(app->getRunWarnings().at(0).count, 2u);
}

// faultCodeOf truncates toward zero; anything outside the signed 32-bit range, infinities, NaN and
// a text posting all map to the lowest int32, and so does -2147483648.0, as the table shows.
TEST(FaultCodes, CodesOutsideTheSigned32BitRangeBecomeTheLowest) {
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t code;
  };
  const Case cases[] = {
      {0, 0},
      {1.9, 1},
      {-1.9, -1},
      {2147483647.0, 2147483647},
      {2147483647.9, 2147483647},
      {2147483648.0, kLowest},
      {-2147483648.0, kLowest},
      {-2147483648.9, kLowest},
      {-2147483649.0, kLowest},
      {1e300, kLowest},
      {-1e300, kLowest},
      {inf, kLowest},
      {-inf, kLowest},
      {std::numeric_limits<double>::quiet_NaN(), kLowest},
  };
  for (const Case& c : cases) EXPECT_EQ(alarmwarden::faultCodeOf(c.value), c.code) << c.value;
  EXPECT_EQ(alarmwarden::faultCodeOf(MOOS::AppHarness::Str("uMission_fault_fb", "3")), kLowest);
  EXPECT_EQ(alarmwarden::faultCodeOf(MOOS::AppHarness::Num("uMission_fault_fb", 3)), 3);
}

}  // namespace
