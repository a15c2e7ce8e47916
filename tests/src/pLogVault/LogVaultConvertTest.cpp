// The converters: device-monitor records, task feedback records, fault records and set-points
// become lines, byte for byte; unreadable records are told and skipped.
#include "LogVaultFixture.h"
#include "mbutil/MBUtils.h"

namespace {

class LogVaultConvert : public LogVaultFixture {
 protected:
  void SetUp() override {
    LogVaultFixture::SetUp();
    // With no globals the application writes no log files, so these tests check only what the
    // converters post and print.
    ASSERT_TRUE(start(""));  // logging off: only the postings matter here
    // Every stamp in the expected lines, 12.500000, comes from this clock value and not from the
    // posting times set in mailCapturing, which are 12.501 and later.
    clock.Set(12.5);
  }

  // Mails one batch and returns what it printed on the standard output and error.
  // Each message is a new posting, with a time of its own: the logger takes a posting it has
  // already taken (the same variable, source, time and value) only once.
  std::string mailCapturing(MOOSMSG_LIST batch, bool* result = nullptr) {
    // nextPostingTime grows by 0.001 per message across all calls of a test, so the same record
    // mailed twice, as in the repeated-fault test, still counts as two postings.
    for (CMOOSMsg& msg : batch) msg.SetTime(nextPostingTime += 0.001);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool handled = harness->Mail(batch);
    if (result != nullptr) *result = handled;
    const std::string out = testing::internal::GetCapturedStdout();
    // The two captures are joined with the output first, so an expected text such as "parse
    // error\n" matches whichever stream printed it.
    return out + testing::internal::GetCapturedStderr();
  }

  double nextPostingTime = 12.5;
};

// A device-monitor record as the board link writes it, with a few members of our choosing.
std::string deviceRecord(const std::string& changes = "") {
  // The closing brace is left off so callers can append members; appending a member that is
  // already present, such as rpm, makes a duplicate, and the converter keeps the last one.
  std::string text =
      R"({"batteryLevel": 60, "batteryTemp": 25, "batteryVoltage": 15, "currentAltitude": 0,
          "currentLat": 31.25, "currentLon": 121.123456789, "depth": 1.25, "driveMode": 255,
          "dvlStatus": 0, "dvlVX": 0, "dvlVY": 0, "dvlVZ": 0, "east": 2.75,
          "faultBattery": 0, "faultEmergencyBattery": 0, "faultLeakSensor": 2147483649,
          "faultThrust": 0, "height": 0, "insVX": 0.01, "insVY": -0.02, "insVZ": 0.0,
          "iridium": 255, "lightEnable": 0, "north": -3.5, "pitch": 0,
          "referenceAltitude": 0.0, "referenceLat": 31.2, "referenceLon": 121.5, "roll": 0,
          "rpm": -12, "throwingLoadEnable": 255, "yaw": 90.5)";
  return text + changes + "}";
}

// The stamp is followed by the record's values in the header order of auv.log: floating fields get
// six decimals and integer fields none. 121.123456789 becomes 121.123459 and 31.2 becomes
// 31.200001, as single-precision rounding gives.
const char* const kDeviceLine =
    "12.500000,255,121.500000,31.200001,0.000000,121.123459,31.250000,0.000000,-3.500000,"
    "2.750000,1.250000,0.000000,0.000000,90.500000,0.010000,-0.020000,0.000000,0.000000,"
    "0.000000,0.000000,0.000000,-12,0,255,0,255,15,60,25.000000";

TEST_F(LogVaultConvert, DeviceMonitorRecordGivesTheVehicleDataLine) {
  EXPECT_EQ(mailCapturing({str("uDevice_monitor_fb", deviceRecord())}), "");
  ASSERT_EQ(textsOf("uMotion_pose_log"), std::vector<std::string>{kDeviceLine});

  // Field numbers count from 1, the stamp being field 1. A repeated member: the last one holds.
  struct FieldCase {
    const char* changes;
    size_t field;
    const char* text;
  };
  // The rows cover conversions: rpm 3.9 gives 3, so fractions in integer fields are cut toward
  // zero; true gives 1; null in height gives 0.000000; and 4294967295 still fits batteryVoltage.
  const std::vector<FieldCase> table{
      {"", 1, "12.500000"},
      {"", 2, "255"},
      {"", 6, "121.123459"},
      {"", 22, "-12"},
      {R"(, "height": null)", 21, "0.000000"},
      {R"(, "rpm": 3.9)", 22, "3"},
      {R"(, "driveMode": true)", 2, "1"},
      {R"(, "batteryVoltage": 4294967295)", 27, "4294967295"},
  };
  for (const FieldCase& row : table) {
    SCOPED_TRACE(row.changes);
    // Postings are cleared so that only the line from this row's record is counted.
    harness->ClearPostings();
    mailCapturing({str("uDevice_monitor_fb", deviceRecord(row.changes))});
    const auto lines = textsOf("uMotion_pose_log");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> fields = parseString(lines[0], ',');
    // 29 fields means the split found no stray comma, which would shift every later field.
    ASSERT_EQ(fields.size(), 29u);
    // The table's field numbers count from 1, hence the minus one.
    EXPECT_EQ(fields[row.field - 1], row.text);
  }
  // Without a member at all it reads as 0.
  harness->ClearPostings();
  mailCapturing({str("uDevice_monitor_fb", R"({"driveMode": 1})")});
  std::string zeros = "12.500000,1";
  // Fields 3 to 21 are floating values and print as 0.000000.
  for (int field = 3; field <= 21; ++field) zeros += ",0.000000";
  // Fields 22 to 28 are integers and print as 0; field 29, the battery temperature, is floating
  // again.
  zeros += ",0,0,0,0,0,0,0,0.000000";
  EXPECT_EQ(textsOf("uMotion_pose_log"), std::vector<std::string>{zeros});
}

TEST_F(LogVaultConvert, UnreadableDeviceMonitorRecordsAreToldAndSkipped) {
  // Rejected records include non-objects, an empty text, wrong member types and numbers outside
  // their field: -1 for driveMode, 3e10 for rpm and 4294967296 for iridium.
  const std::vector<std::string> table{
      "not json",
      "[1, 2]",
      "",
      deviceRecord(R"(, "rpm": "x")"),
      deviceRecord(R"(, "driveMode": -1)"),
      deviceRecord(R"(, "rpm": 3e10)"),
      deviceRecord(R"(, "iridium": 4294967296)"),
      deviceRecord(R"(, "currentLon": {"a": 1})"),
      deviceRecord(R"(, "yaw": [])"),
  };
  for (const std::string& text : table) {
    SCOPED_TRACE(text);
    // result starts true, so the check below shows that Mail itself reported the failure.
    bool result = true;
    EXPECT_EQ(mailCapturing({str("uDevice_monitor_fb", text)}, &result),
              "Failed to parse JSON string.\n");
    EXPECT_FALSE(result);
    // A rejected record posts nothing at all, not even a partial line.
    EXPECT_TRUE(harness->Postings().empty());
  }
}

TEST_F(LogVaultConvert, AnUnreadableDeviceRecordSkipsOnlyItselfInItsBatch) {
  bool result = true;
  // The broken record comes first, so the checks show that the messages after it in the same batch
  // are still converted.
  const std::string printed = mailCapturing(
      {str("uDevice_monitor_fb", "{broken"), num("DESIRED_SPEED", 2),
       str("uDevice_monitor_fb", deviceRecord()), str("uMission_task_fb", R"({"state": 3})")},
      &result);
  EXPECT_FALSE(result) << "the batch still reports the failure";
  EXPECT_EQ(printed, "Failed to parse JSON string.\n");
  EXPECT_EQ(app->setPoints().desiredSpeed, 2);
  EXPECT_EQ(textsOf("uMotion_desired_log"),
            std::vector<std::string>{"12.500000,0.000000,2.000000,0.000000"});
  EXPECT_EQ(textsOf("uMotion_pose_log"), std::vector<std::string>{kDeviceLine});
  // A record holding only state 3 gives empty taskName and destName and an errorCode of 0.
  EXPECT_EQ(textsOf("uMission_task_log"), std::vector<std::string>{"12.500000,3,,,0"});
}

TEST_F(LogVaultConvert, TaskFeedbackGivesAMissionLineOnlyWhileRunning) {
  struct TaskCase {
    const char* record;
    const char* line;     // "" for none
    const char* printed;  // on the standard output
  };
  // Only state 3 gives a line. States 1 and 5 and a missing state give nothing and print nothing.
  // errorCode 0.5 gives 0, state 3.7 gives 3 and a numeric destName is printed as a number. A
  // taskName of "a,b" is written unchanged, so that line has an extra field.
  const std::vector<TaskCase> table{
      {R"({"destName": "P2", "errorCode": 0, "state": 1, "taskName": "T1"})", "", ""},
      {R"({"destName": "P2", "errorCode": 0, "state": 3, "taskName": "T1"})", "12.500000,3,T1,P2,0",
       ""},
      {R"({"destName": "P2", "errorCode": 1111, "state": 3, "taskName": "a,b"})",
       "12.500000,3,a,b,P2,1111", ""},
      {R"({"destName": 7, "errorCode": 0.5, "state": 3.7})", "12.500000,3,,7,0", ""},
      {R"({"state": 5})", "", ""},
      {R"({"destName": "P2"})", "", ""},
      {R"({"state": "3"})", "", "parse error\n"},
      {R"({"state": 3, "errorCode": -1})", "", "parse error\n"},
      {R"({"state": 3, "taskName": ["T1"]})", "", "parse error\n"},
      {R"([3])", "", "parse error\n"},
      {R"({"state": 3)", "", "parse error\n"},
  };
  for (const TaskCase& row : table) {
    SCOPED_TRACE(row.record);
    harness->ClearPostings();
    bool result = false;
    EXPECT_EQ(mailCapturing({str("uMission_task_fb", row.record)}, &result), row.printed);
    // Unlike a rejected device record, a rejected task record still leaves Mail reporting success.
    EXPECT_TRUE(result);
    const std::vector<std::string> expected =
        *row.line != '\0' ? std::vector<std::string>{row.line} : std::vector<std::string>{};
    EXPECT_EQ(textsOf("uMission_task_log"), expected);
  }
}

// A fault record in fault handling's form, with the given FaultMsgs text.
std::string faultRecord(int level, const std::string& faults) {
  // FaultMsgs is spliced in as raw text, so callers can pass null, arrays or broken JSON.
  return "{\n\t\"CurrentTime\" : \"2023-11-16 10:30:58\",\n\t\"FaultLevel\" : " +
         std::to_string(level) + ",\n\t\"FaultMsgs\" : " + faults + "\n}\n";
}

// The members are listed out of name order to show the converter sorts them. FirstRecvTime
// 1700130600.1 comes out as 1700130600.0999999, while 1700130600.25 and 5 print exactly.
const char* const kTwoFaults = R"({
    "uMission_status_fault": {"FaultID": [801], "FirstRecvTime": 1700130600.25,
                              "Source": "SortieWatch"},
    "uBattery_status_fault": {"FaultID": [501, 503], "FirstRecvTime": 1700130600.1,
                              "Source": "AUV"}})";

TEST_F(LogVaultConvert, FaultRecordsGiveOneLinePerFault) {
  struct FaultCase {
    const char* name;
    std::string record;
    const char* text;     // the posting, "" for none
    const char* printed;  // on the standard output
  };
  // A good record gives one posting whose lines are joined by line breaks, each with the stamp and
  // the level. A single bad fault member, as in the b_fault row, drops the whole record, including
  // its good members.
  const std::vector<FaultCase> table{
      {"two faults, sorted by name", faultRecord(2, kTwoFaults),
       "12.500000,2,uBattery_status_fault,[501,503],1700130600.0999999,AUV\n"
       "12.500000,2,uMission_status_fault,[801],1700130600.25,SortieWatch",
       ""},
      {"empty FaultID",
       faultRecord(1, R"({"uApp_overload_warning": {"FaultID": [], "FirstRecvTime": 5,
                           "Source": "MOOSDB"}})"),
       "12.500000,1,uApp_overload_warning,[],5,MOOSDB", ""},
      {"null FaultMsgs", faultRecord(0, "null"), "", "faultMsgs empty\n"},
      {"FaultID not an array", faultRecord(2, R"({"a_fault": {"FaultID": [1], "Source": "AUV"},
                           "b_fault": {"FaultID": 5, "Source": "AUV"}})"),
       "", "b_fault FaultID is not array\n"},
      {"FaultID missing", faultRecord(3, R"({"uLeak_fault": {"Source": "AUV"}})"), "",
       "uLeak_fault FaultID is not array\n"},
      {"fault member not an object", faultRecord(2, R"({"a_fault": 3})"), "", "parse error\n"},
      {"FaultMsgs a non-empty array", faultRecord(2, "[1]"), "", "parse error\n"},
      {"FaultID element a text", faultRecord(2, R"({"a_fault": {"FaultID": ["1"]}})"), "",
       "parse error\n"},
      {"Source an object", faultRecord(2, R"({"a_fault": {"FaultID": [], "Source": {}}})"), "",
       "parse error\n"},
      {"not JSON", "{\"FaultMsgs\": ", "", "parse error\n"},
  };
  for (const FaultCase& row : table) {
    SCOPED_TRACE(row.name);
    harness->ClearPostings();
    EXPECT_EQ(mailCapturing({str("uAWD_errorMsg2_fb", row.record)}), row.printed);
    const std::vector<std::string> expected =
        *row.text != '\0' ? std::vector<std::string>{row.text} : std::vector<std::string>{};
    EXPECT_EQ(textsOf("uAWD_errorMsg_log"), expected);
  }
}

TEST_F(LogVaultConvert, RepeatedFaultRecordsAreLoggedAgainButAnEmptyListIsToldOnce) {
  const std::string faults = faultRecord(2, kTwoFaults);
  mailCapturing({str("uAWD_errorMsg2_fb", faults)});
  clock.Set(13.0);
  mailCapturing({str("uAWD_errorMsg2_fb", faults)});
  const auto lines = textsOf("uAWD_errorMsg_log");
  ASSERT_EQ(lines.size(), 2u);
  // Twelve characters hold the new stamp and the level, which shows the repeat was stamped with
  // the clock at the time of the second mail.
  EXPECT_EQ(lines[1].substr(0, 12), "13.000000,2,");

  // Fault handling posts its three records every 0.4 s, most of them empty.
  const std::string empty = faultRecord(0, "null");
  // An empty object prints nothing, unlike null.
  const std::string emptyObject = faultRecord(0, "{}");
  EXPECT_EQ(mailCapturing({str("uAWD_errorMsg1_fb", empty), str("uAWD_errorMsg3_fb", empty)}),
            "faultMsgs empty\nfaultMsgs empty\n");
  // Nothing is printed for errorMsg3 this time, because it was already told, so the told-once
  // state is kept per variable. Only the unreadable "{" is reported.
  EXPECT_EQ(mailCapturing({str("uAWD_errorMsg1_fb", emptyObject), str("uAWD_errorMsg3_fb", empty),
                           str("uAWD_errorMsg1_fb", "{")}),
            "parse error\n");
  // A record that holds faults clears errorMsg1's told-once state, which the next call shows.
  EXPECT_EQ(mailCapturing({str("uAWD_errorMsg1_fb", faultRecord(1, kTwoFaults))}), "");
  EXPECT_EQ(mailCapturing({str("uAWD_errorMsg1_fb", empty), str("uAWD_errorMsg3_fb", empty)}),
            "faultMsgs empty\n")
      << "told again for the record that held faults in between";
}

TEST_F(LogVaultConvert, SetPointsKeepTheLatestOfEachHelmValue) {
  mailCapturing({num("DESIRED_SPEED", 1.5)});
  // The text "deep" on DESIRED_DEPTH adds no change, and depth stays 0 in the line that this mail
  // gives.
  mailCapturing({num("DESIRED_HEADING", 90), str("DESIRED_DEPTH", "deep")});
  mailCapturing({num("DESIRED_DEPTH", -2.25)});
  EXPECT_EQ(textsOf("uMotion_desired_log"),
            (std::vector<std::string>{"12.500000,0.000000,1.500000,0.000000",
                                      "12.500000,90.000000,1.500000,0.000000",
                                      "12.500000,90.000000,1.500000,-2.250000"}));
}

TEST_F(LogVaultConvert, ConvertedLinesReachTheirLogsWhenTheBusHandsThemBack) {
  // start() replaces the logging-off application from SetUp with one that writes the log tree.
  ASSERT_TRUE(start(loggingOn()));
  clock.Set(12.5);
  mailCapturing({str("uDevice_monitor_fb", deviceRecord()),
                 str("uMission_task_fb", R"({"state": 3, "taskName": "T1"})"),
                 str("uAWD_errorMsg3_fb", faultRecord(2, kTwoFaults)), num("DESIRED_SPEED", 1.5)});
  const std::vector<CMOOSMsg> posted = harness->TakePostings();
  // One posting per converter. Nothing is written yet, because lines reach the files only when the
  // bus hands the postings back as mail.
  ASSERT_EQ(posted.size(), 4u);
  // The bus hands every posting back, in one later batch.
  mailCapturing({posted.begin(), posted.end()});
  // The header line is skipped. Each written entry ends with a space before its line break.
  EXPECT_EQ(logText("auv.log").substr(logText("auv.log").find('\n') + 1),
            std::string(kDeviceLine) + " \n");
  EXPECT_EQ(logText("mission.log"),
            "stamp,state,taskName,destName,errorCode\n12.500000,3,T1,,0 \n");
  // A posting with two fault lines is written as one entry, so only its last line gets the
  // trailing space.
  EXPECT_EQ(logText("fault.log"),
            "stamp,level,type,id,first,source\n"
            "12.500000,2,uBattery_status_fault,[501,503],1700130600.0999999,AUV\n"
            "12.500000,2,uMission_status_fault,[801],1700130600.25,SortieWatch \n");
  EXPECT_EQ(logText("drive.log"),
            "stamp,desired_heading,desired_speed,desired_depth\n"
            "12.500000,0.000000,1.500000,0.000000 \n");
}

}  // namespace

namespace {

TEST_F(LogVaultConvert, SubscribesToItsEighteenInputsInOrder) {
  const std::vector<std::string> inputs{"uDevice_monitor_fb",
                                        "uMission_task_fb",
                                        "uMission_task_log",
                                        "uMotion_pose_log",
                                        "uClient_plandbSet_log",
                                        "uClient_plandbGet_log",
                                        "uClient_parameterSet_log",
                                        "uClient_planControl_log",
                                        "uClient_manualEnable_log",
                                        "uClient_manualDrive_log",
                                        "uAWD_errorMsg1_fb",
                                        "uAWD_errorMsg2_fb",
                                        "uAWD_errorMsg3_fb",
                                        "uAWD_errorMsg_log",
                                        "DESIRED_HEADING",
                                        "DESIRED_SPEED",
                                        "DESIRED_DEPTH",
                                        "uMotion_desired_log"};
  const std::vector<std::string> registered = harness->Registrations();
  // This check also keeps the iterator arithmetic below from going before the start of the list.
  ASSERT_GE(registered.size(), inputs.size());
  // Only the last 18 registrations are compared, in order.
  EXPECT_EQ(std::vector<std::string>(registered.end() - inputs.size(), registered.end()), inputs)
      << "after the base subscriptions";
}

TEST_F(LogVaultConvert, RecordsPostedAsNumbersAreEmptyTexts) {
  bool result = true;
  // A number posted on a record variable reads as an empty text. The device converter rejects it
  // and fails the mail.
  EXPECT_EQ(mailCapturing({num("uDevice_monitor_fb", 1)}, &result),
            "Failed to parse JSON string.\n");
  EXPECT_FALSE(result);
  // The task and fault converters print "parse error" for a number but leave Mail succeeding.
  EXPECT_EQ(mailCapturing({num("uMission_task_fb", 3), num("uAWD_errorMsg2_fb", 2)}, &result),
            "parse error\nparse error\n");
  EXPECT_TRUE(result);
  EXPECT_TRUE(harness->Postings().empty());
}

}  // namespace
