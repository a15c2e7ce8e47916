// pAlarmWarden under the launcher pAntler, with the real MOOSDB and two small programs running
// as pHullLink and pLogVault, in a network namespace of its own (the bus port is fixed): once
// the grace time has passed, the killed pHullLink shows as missing in the level-2 record.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "JsonReadings.h"
#include "JsonText.h"
#include "ProcessFixture.h"
#include "moos/MOOSTime.h"

namespace {

using bustest::kBusPort;
constexpr double kGraceSeconds = 10.0;
constexpr double kPatience = 60.0;  // the grace time, and a loaded machine
// The level-2 fault record, which holds the missing-process fault.
const char* const kRecord2 = "uAWD_errorMsg2_fb";

// pAntler launches MOOSDB, the warden and two test programs, 50 ms apart; the name after '~' makes
// tAntlerPing run as pHullLink and tAntlerEcho run as pLogVault, and all three clients tick at 10
// Hz.
const char* const kPrograms =
    "ProcessConfig = ANTLER\n{\n"
    "  MSBetweenLaunches = 50\n"
    "  Run = MOOSDB @ NewConsole = false\n"
    "  Run = pAlarmWarden @ NewConsole = false\n"
    "  Run = tAntlerPing @ NewConsole = false ~ pHullLink\n"
    "  Run = tAntlerEcho @ NewConsole = false ~ pLogVault\n"
    "}\n"
    "ProcessConfig = pAlarmWarden\n{\n  AppTick = 10\n  CommsTick = 10\n}\n"
    "ProcessConfig = pHullLink\n{\n  AppTick = 10\n  CommsTick = 10\n}\n"
    "ProcessConfig = pLogVault\n{\n  AppTick = 10\n  CommsTick = 10\n}\n";

// The JSON value held in a message's text.
Json::Value parsed(const CMOOSMsg& msg) {
  Json::Value value;
  jsontext::parseJson(msg.GetString(), value);
  return value;
}

// The missing-process entry of a record, looked up through FaultMsgs; the test takes a null result
// to mean that no such fault is present.
const Json::Value& missingFault(const Json::Value& record) {
  return jsontext::memberOf(jsontext::memberOf(record, "FaultMsgs"), "uSoftWare_appMiss_fault");
}

class AlarmWardenProcess : public testsupport::ProcessFixture {
 protected:
  // Everything the programs printed, the launcher's output followed by each program's log,
  // attached to failure messages.
  std::string outputs() const {
    std::string text = launcher.Output();
    for (const char* name : {"MOOSDB", "pAlarmWarden", "pHullLink", "pLogVault"})
      text += testsupport::ReadFile(inFolder(std::string(name) + ".log"));
    return text;
  }

  testsupport::ChildProcess& launcher = child(5.0);
};

TEST_F(AlarmWardenProcess, AKilledProgramShowsAsMissingAfterTheGraceTime) {
  // Taken before the launch, so it is a lower bound for every time the warden can record.
  const double launched = MOOSTime();
  ASSERT_TRUE(startLauncher(launcher, writeMission(kPrograms, "warden.moos", "warden")));
  ASSERT_TRUE(testsupport::WaitForTcpPort(kBusPort, kPatience)) << outputs();
  ASSERT_TRUE(observer.Start(kBusPort, "tWardenObserver")) << outputs();
  ASSERT_TRUE(observer.Subscribe({"DB_CLIENTS", kRecord2, "MoosAppStatus"}));
  // The kill must hit a program that is already connected, so the test waits until DB_CLIENTS
  // lists all three clients.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return observer.Listed({"pAlarmWarden", "pHullLink", "pLogVault"});
      },
      kPatience))
      << outputs();
  ASSERT_TRUE(observer.WaitForCount(kRecord2, 1, kPatience)) << outputs();
  // Before the kill, the latest level-2 record has no missing-process fault.
  EXPECT_TRUE(missingFault(parsed(observer.ReceivedOf(kRecord2).back())).isNull());

  // pHullLink's process id is read from the launcher's output, since it runs under an alias of a
  // test program.
  const pid_t hull_link = testsupport::LaunchedPid(launcher.Output(), "pHullLink");
  ASSERT_GT(hull_link, 0) << launcher.Output();
  ASSERT_EQ(kill(hull_link, SIGKILL), 0);

  Json::Value record;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // Every received record is scanned, not only the latest; record keeps the first one that
        // carries the missing fault.
        for (const CMOOSMsg& msg : observer.ReceivedOf(kRecord2)) {
          record = parsed(msg);
          if (!missingFault(record).isNull()) return true;
        }
        return false;
      },
      kPatience))
      << outputs();
  EXPECT_EQ(record["FaultLevel"], 2);
  const Json::Value& fault = missingFault(record);
  Json::Value ids(Json::arrayValue);
  // 901 is pHullLink's identifier; in the fault-record tests pLogVault gets 902 and pTopsideLink
  // 904, following the order of the fixed-process table.
  ids.append(901);
  EXPECT_EQ(fault["FaultID"], ids);
  EXPECT_EQ(fault["Source"], "MOOSDB");
  // Nobody is noted gone within the grace time after start-up.
  EXPECT_GT(fault["FirstRecvTime"].asDouble(), launched + kGraceSeconds);

  // The status summary must come to show pHullLink as MISSING while pLogVault, which is still
  // running, stays OK.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const auto statuses = observer.ReceivedOf("MoosAppStatus");
        if (statuses.empty()) return false;
        const Json::Value status = parsed(statuses.back());
        return status["pHullLink"]["Status"] == "MISSING" && status["pLogVault"]["Status"] == "OK";
      },
      kPatience))
      << outputs();
}

}  // namespace
