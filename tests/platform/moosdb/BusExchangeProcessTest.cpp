// The real MOOSDB with real applications (pBusProbe) on loopback: delivery between programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ProcessFixture.h"

namespace {

using bustest::kBusPort;
using bustest::kPatience;
using testsupport::ChildProcess;

// Each test gets a MOOSDB on kBusPort that logs into the test folder. StartProbe returns only
// after a probe prints READY, so later postings cannot race its subscriptions.
class BusExchange : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override { ASSERT_TRUE(server.Start(kBusPort, inFolder("MOOSDB.log"))); }

  // Starts pBusProbe and waits until the server has its subscriptions.
  void StartProbe(ChildProcess& probe, const std::string& name, const std::string& blocks) {
    ASSERT_TRUE(bustest::StartProbe(probe, kBusPort, name, blocks));
    // The probe's output goes into the failure message for diagnosis.
    ASSERT_TRUE(bustest::WaitForLine(probe, "READY", kPatience)) << probe.Output();
  }
};

TEST_F(BusExchange, TwoProgramsExchangeMailBothWays) {
  ChildProcess a, b;
  // The chain runs as follows: pA echoes TO_A as FROM_A, pB echoes FROM_A as TO_A_AGAIN, and pB
  // echoes TO_B as FROM_B.
  StartProbe(a, "pA", "ProcessConfig = pA\n{\n  AppTick = 20\n  echo = TO_A:FROM_A\n}\n");
  StartProbe(b, "pB",
             "ProcessConfig = pB\n{\n  AppTick = 20\n  echo = FROM_A:TO_A_AGAIN\n"
             "  echo = TO_B:FROM_B\n}\n");
  bustest::Observer test;
  ASSERT_TRUE(test.Start(kBusPort, "tester"));
  // The tester subscribes only to the end of each chain, so receiving those proves every hop.
  ASSERT_TRUE(test.Subscribe({"TO_A_AGAIN", "FROM_B"}));
  // OnConnectToServer has returned before OnStartUp began.
  EXPECT_LT(bustest::LineIndex(a.Output(), "CONNECT 1"), bustest::LineIndex(a.Output(), "STARTUP"));

  ASSERT_TRUE(test.PostText("TO_A", "hello"));  // tester -> pA -> pB -> tester
  ASSERT_TRUE(test.PostNumber("TO_B", 42));     // tester -> pB -> tester
  ASSERT_TRUE(test.WaitForCount("TO_A_AGAIN", 1, kPatience)) << a.Output() << b.Output();
  ASSERT_TRUE(test.WaitForCount("FROM_B", 1, kPatience));
  CMOOSMsg relayed = test.ReceivedOf("TO_A_AGAIN")[0];
  EXPECT_EQ(relayed.GetString(), "hello");
  // The source is the last poster in the chain, pB, not the tester that started it.
  EXPECT_EQ(relayed.GetSource(), "pB");
  EXPECT_EQ(relayed.GetCommunity(), "bench");
  CMOOSMsg number = test.ReceivedOf("FROM_B")[0];
  EXPECT_TRUE(number.IsDouble());
  EXPECT_EQ(number.GetDouble(), 42);
  // pB's MAIL line, in the form "MAIL key time source value", shows that it received pA's posting
  // unchanged.
  EXPECT_NE(b.Output().find("MAIL FROM_A "), std::string::npos);
  EXPECT_NE(b.Output().find(" pA hello"), std::string::npos);
}

TEST_F(BusExchange, DbClientsListsClientsAndDropsAKilledOne) {
  ChildProcess a, b;
  StartProbe(a, "pA", "");
  StartProbe(b, "pB", "");
  bustest::Observer test;
  ASSERT_TRUE(test.Start(kBusPort, "tester"));
  ASSERT_TRUE(test.Subscribe({"DB_CLIENTS"}));
  auto latest_list = [&] {
    auto lists = test.ReceivedOf("DB_CLIENTS");
    return lists.empty() ? std::string("<none>") : lists.back().GetString();
  };
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // Surrounding the list with commas makes each find match whole names only, so ",pA,"
        // cannot match inside a longer name.
        std::string list = "," + latest_list() + ",";
        return list.find(",pA,") != std::string::npos && list.find(",pB,") != std::string::npos &&
               list.find(",tester,") != std::string::npos;
      },
      kPatience))
      << latest_list();
  CMOOSMsg list = test.ReceivedOf("DB_CLIENTS").back();
  // rfind at position 0 is a prefix test: the source starts with MOOSDB, while the list itself
  // leaves the server out.
  EXPECT_EQ(list.GetSource().rfind("MOOSDB", 0), 0u) << list.GetSource();
  EXPECT_TRUE(list.IsString());
  EXPECT_EQ(list.GetString().find("MOOSDB"), std::string::npos);

  // SIGKILL gives pB no chance to say goodbye, so the server must notice the lost connection by
  // itself.
  b.Signal(SIGKILL);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        std::string now = "," + latest_list() + ",";
        // Requiring pA to still be present keeps an empty or truncated list from passing.
        return now.find(",pB,") == std::string::npos && now.find(",pA,") != std::string::npos;
      },
      kPatience))
      << latest_list();
}

}  // namespace

namespace {

using bustest::Block;
using bustest::LinesStartingWith;

TEST_F(BusExchange, OrderIsKeptFromOnePosterToEveryReceiver) {
  ChildProcess a;
  StartProbe(a, "pA", Block("pA", {"subscribe = SEQ"}));
  bustest::Observer poster, other;
  ASSERT_TRUE(poster.Start(kBusPort, "poster"));
  ASSERT_TRUE(other.Start(kBusPort, "other"));
  ASSERT_TRUE(other.Subscribe({"SEQ"}));
  const int kCount = 2000;
  // Each posting i carries time 1000 + i, and its value gives its sending position.
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(poster.PostNumber("SEQ", i, 1000.0 + i));
  ASSERT_TRUE(other.WaitForCount("SEQ", kCount, kPatience));
  // The count argument waits for all 2000 MAIL lines, not just the first.
  ASSERT_TRUE(bustest::WaitForLine(a, "MAIL SEQ ", kPatience, kCount));
  auto seen = other.ReceivedOf("SEQ");
  ASSERT_EQ(seen.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[i].GetDouble(), i) << "at " << i;
  auto lines = LinesStartingWith(a.Output(), "MAIL SEQ ");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kCount));
  // pA prints a number with six decimals, so posting 12 appears as " poster 12.000000". The lines
  // must appear in posting order.
  for (int i = 0; i < kCount; ++i)
    ASSERT_NE(lines[i].find(" poster " + std::to_string(i) + ".000000"), std::string::npos)
        << lines[i];
}

TEST_F(BusExchange, ABatchReachesOnNewMailSortedByTimeAndStable) {
  ChildProcess a;
  StartProbe(a, "pA", Block("pA", {"subscribe = T", "block_on = HOLD"}));
  bustest::Observer test;
  ASSERT_TRUE(test.Start(kBusPort, "tester"));
  // block_on makes pA's OnNewMail pause for the posted number of seconds, here 6. The postings
  // below therefore queue up behind it.
  ASSERT_TRUE(test.PostNumber("HOLD", 6));
  ASSERT_TRUE(bustest::WaitForLine(a, "BLOCK_BEGIN", kPatience));
  // All of these arrive while the application thread is blocked (a wide margin for a loaded
  // machine): one batch.
  ASSERT_TRUE(test.PostText("T", "a", 5005));
  // The times are 5005, 5003, 5004 and 5003. Sorting gives b, d, c, a, with the two 5003 postings
  // kept in their send order.
  ASSERT_TRUE(test.PostText("T", "b", 5003));
  ASSERT_TRUE(test.PostText("T", "c", 5004));
  ASSERT_TRUE(test.PostText("T", "d", 5003));
  ASSERT_TRUE(bustest::WaitForLine(a, "MAIL T ", kPatience, 4)) << a.Output();
  std::string log = a.Output();
  auto lines = LinesStartingWith(log, "MAIL T ");
  EXPECT_EQ(lines[0], "MAIL T 5003.000000 tester b");
  EXPECT_EQ(lines[1], "MAIL T 5003.000000 tester d");
  EXPECT_EQ(lines[2], "MAIL T 5004.000000 tester c");
  EXPECT_EQ(lines[3], "MAIL T 5005.000000 tester a");
  // The T lines come after BLOCK_END, so these postings were delivered only once the blocked batch
  // had finished.
  EXPECT_GT(bustest::LineIndex(log, "MAIL T "), bustest::LineIndex(log, "BLOCK_END"));
  // BATCH 4 directly before the first T line shows all four arrived in a single OnNewMail call.
  EXPECT_EQ(bustest::LineIndex(log, "BATCH 4"), bustest::LineIndex(log, "MAIL T ") - 1) << log;
}

TEST_F(BusExchange, PosterGetsItsOwnPostingsOnceDespiteDoubleSubscription) {
  ChildProcess a;
  // SELF is registered twice in the list, and again by both OnConnectToServer and OnStartUp.
  StartProbe(a, "pA", Block("pA", {"subscribe = SELF,SELF,MARK", "echo = TRIGGER:SELF"}));
  bustest::Observer test;
  ASSERT_TRUE(test.Start(kBusPort, "tester"));
  ASSERT_TRUE(test.Subscribe({"SELF"}));
  // Each TRIGGER makes pA post SELF itself, through its echo setting.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(test.PostText("TRIGGER", "t" + std::to_string(i)));
  ASSERT_TRUE(test.WaitForCount("SELF", 3, kPatience)) << a.Output();
  // Anything pA could still receive for SELF was queued before this marker.
  ASSERT_TRUE(test.PostText("MARK", "end"));
  // MARK was posted after the tester saw all three SELF postings, and pA has now received it, so
  // the count below is final.
  ASSERT_TRUE(bustest::WaitForLine(a, "MAIL MARK ", kPatience));
  auto own = LinesStartingWith(a.Output(), "MAIL SELF ");
  // There are four registrations of SELF, yet each posting must arrive exactly once.
  ASSERT_EQ(own.size(), 3u) << a.Output();
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(own[i].find(" pA t" + std::to_string(i)), std::string::npos) << own[i];
  for (const CMOOSMsg& msg : test.ReceivedOf("SELF")) EXPECT_EQ(msg.GetSource(), "pA");
}

TEST_F(BusExchange, AProgramSubscribingGetsTheCurrentValueOnceThenLaterPostings) {
  bustest::Observer early;
  ASSERT_TRUE(early.Start(kBusPort, "early"));
  ASSERT_TRUE(early.Subscribe({"CMD", "LEVEL"}));
  // Explicit times make the delivered values recognisable in pA's output.
  ASSERT_TRUE(early.PostText("CMD", "old", 1234.5));
  ASSERT_TRUE(early.PostNumber("LEVEL", 7, 1235.25));
  // LEVEL was posted after CMD, so its return means the server holds both values.
  ASSERT_TRUE(early.WaitForCount("LEVEL", 1, kPatience));  // the server has both
  // pA registers each variable twice (OnConnectToServer and OnStartUp); NEVER is never written.
  ChildProcess a;
  // pA starts only now, so it learns CMD and LEVEL from the values the server already stores.
  StartProbe(a, "pA", Block("pA", {"subscribe = NEVER,CMD,LEVEL"}));
  // The current values came before READY, which pA subscribed to last.
  EXPECT_EQ(LinesStartingWith(a.Output(), "MAIL CMD "),
            std::vector<std::string>{"MAIL CMD 1234.500000 early old"})
      << a.Output();
  // Exactly one line each is expected: the current value is sent once despite the two
  // registrations.
  EXPECT_EQ(LinesStartingWith(a.Output(), "MAIL LEVEL "),
            std::vector<std::string>{"MAIL LEVEL 1235.250000 early 7.000000"});
  ASSERT_TRUE(early.PostText("CMD", "new", 1236));
  ASSERT_TRUE(bustest::WaitForLine(a, "MAIL CMD ", kPatience, 2)) << a.Output();
  EXPECT_EQ(LinesStartingWith(a.Output(), "MAIL CMD ").back(), "MAIL CMD 1236.000000 early new");
  // NEVER has no stored value, so registering it must deliver nothing.
  EXPECT_TRUE(LinesStartingWith(a.Output(), "MAIL NEVER ").empty()) << a.Output();
}

TEST_F(BusExchange, StatusRecordAtMostEveryTwoSecondsWithNameAndLoad) {
  bustest::Observer test;
  ASSERT_TRUE(test.Start(kBusPort, "tester"));
  // The tester subscribes before the probe starts, so the first record, sent on connecting, is not
  // missed.
  ASSERT_TRUE(test.Subscribe({"PSTATUSPROBE_STATUS"}));
  ChildProcess a;
  StartProbe(a, "pStatusProbe", "");
  ASSERT_TRUE(test.WaitForCount("PSTATUSPROBE_STATUS", 3, kPatience));
  auto records = test.ReceivedOf("PSTATUSPROBE_STATUS");
  // The first record goes out on connecting, before any interval could be measured: its start-up
  // work is no load figure.
  EXPECT_EQ(records[0].GetString().rfind("MOOSName=pStatusProbe,cpuload=0.00,uptime=", 0), 0u)
      << records[0].GetString();
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string text = records[i].GetString();
    EXPECT_EQ(records[i].GetSource(), "pStatusProbe");
    EXPECT_EQ(text.rfind("MOOSName=pStatusProbe,", 0), 0u) << text;
    size_t load = text.find(",cpuload=");
    ASSERT_NE(load, std::string::npos) << text;
    // 9 is the length of ",cpuload=", so atof reads the number that follows it.
    double value = std::atof(text.c_str() + load + 9);
    EXPECT_GE(value, 0.0) << text;
    EXPECT_LT(value, 100.0 * 64) << text;
    // Every member is key=value, without stray "," or "=".
    size_t members = 1 + std::count(text.begin(), text.end(), ',');
    // n commas make n + 1 members, each needing one '='. For example,
    // "MOOSName=x,cpuload=0.00,uptime=3" has 2 commas and 3 '='.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '=')), members) << text;
    if (i > 0) {
      // Consecutive records must be at least 1.9 apart in their time stamps.
      EXPECT_GE(records[i].GetTime() - records[i - 1].GetTime(), 1.9);
    }
  }
}

}  // namespace
