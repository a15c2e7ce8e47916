// The real MOOSDB with real applications (pBusProbe) on loopback: delivery between programs.
#include <gtest/gtest.h>

#include "BusTestSupport.h"

namespace {

using bustest::kPatience;
using testsupport::ChildProcess;

const bool g_isolated = (bustest::IsolateNetwork(), true);

class BusExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Port = testsupport::FreeTcpPort();
    ASSERT_TRUE(m_Server.Start(m_Port, testsupport::WriteTempFile("", ".log")));
  }

  // Starts pBusProbe under `name` with a mission holding `blocks`.
  void StartProbe(ChildProcess& probe, const std::string& name, const std::string& blocks) {
    std::string mission = testsupport::WriteTempFile(bustest::Mission(m_Port, blocks));
    ASSERT_TRUE(probe.Start(testsupport::BinPath("pBusProbe"), {mission, name},
                            testsupport::WriteTempFile("", ".log")));
    ASSERT_TRUE(bustest::WaitForLine(probe, "STARTUP", kPatience)) << probe.Output();
  }

  int m_Port = 0;
  bustest::Server m_Server;
};

TEST_F(BusExchange, TwoProgramsExchangeMailBothWays) {
  ChildProcess a, b;
  StartProbe(a, "pA", "ProcessConfig = pA\n{\n  AppTick = 20\n  echo = TO_A:FROM_A\n}\n");
  StartProbe(b, "pB",
             "ProcessConfig = pB\n{\n  AppTick = 20\n  echo = FROM_A:TO_A_AGAIN\n"
             "  echo = TO_B:FROM_B\n}\n");
  bustest::Observer test;
  ASSERT_TRUE(test.Start(m_Port, "tester"));
  ASSERT_TRUE(test.Subscribe({"TO_A_AGAIN", "FROM_B"}));
  // OnConnectToServer has returned before OnStartUp began.
  EXPECT_LT(bustest::LineIndex(a.Output(), "CONNECT 1"), bustest::LineIndex(a.Output(), "STARTUP"));

  ASSERT_TRUE(test.PostText("TO_A", "hello"));  // tester -> pA -> pB -> tester
  ASSERT_TRUE(test.PostNumber("TO_B", 42));     // tester -> pB -> tester
  ASSERT_TRUE(test.WaitForCount("TO_A_AGAIN", 1, kPatience)) << a.Output() << b.Output();
  ASSERT_TRUE(test.WaitForCount("FROM_B", 1, kPatience));
  CMOOSMsg relayed = test.ReceivedOf("TO_A_AGAIN")[0];
  EXPECT_EQ(relayed.GetString(), "hello");
  EXPECT_EQ(relayed.GetSource(), "pB");
  EXPECT_EQ(relayed.GetCommunity(), "bench");
  CMOOSMsg number = test.ReceivedOf("FROM_B")[0];
  EXPECT_TRUE(number.IsDouble());
  EXPECT_EQ(number.GetDouble(), 42);
  EXPECT_NE(b.Output().find("MAIL FROM_A "), std::string::npos);
  EXPECT_NE(b.Output().find(" pA hello"), std::string::npos);
}

TEST_F(BusExchange, DbClientsListsClientsAndDropsAKilledOne) {
  ChildProcess a, b;
  StartProbe(a, "pA", "");
  StartProbe(b, "pB", "");
  bustest::Observer test;
  ASSERT_TRUE(test.Start(m_Port, "tester"));
  ASSERT_TRUE(test.Subscribe({"DB_CLIENTS"}));
  auto latest_list = [&] {
    auto lists = test.ReceivedOf("DB_CLIENTS");
    return lists.empty() ? std::string("<none>") : lists.back().GetString();
  };
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        std::string list = "," + latest_list() + ",";
        return list.find(",pA,") != std::string::npos && list.find(",pB,") != std::string::npos &&
               list.find(",tester,") != std::string::npos;
      },
      kPatience))
      << latest_list();
  CMOOSMsg list = test.ReceivedOf("DB_CLIENTS").back();
  EXPECT_EQ(list.GetSource().rfind("MOOSDB", 0), 0u) << list.GetSource();
  EXPECT_TRUE(list.IsString());
  EXPECT_EQ(list.GetString().find("MOOSDB"), std::string::npos);

  b.Signal(SIGKILL);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        std::string now = "," + latest_list() + ",";
        return now.find(",pB,") == std::string::npos && now.find(",pA,") != std::string::npos;
      },
      kPatience))
      << latest_list();
}

}  // namespace
