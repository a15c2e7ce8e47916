// pOrderDesk as a process on the real bus, in a network namespace of its own (the plan server's
// port 6000 and the bus port are fixed): without a plan server it ends at start-up; without a
// display a window request is refused in one line and the program runs on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "FakeImcServer.h"
#include "ProcessFixture.h"

namespace {

using bustest::kPatience;

class OrderDeskProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override {
    startBus({"SendTask"});
    writeMission(bustest::Block("pOrderDesk"));
  }

  // Starts the program with the display given ("" leaves DISPLAY unset).
  void startDesk(const std::string& display) {
    std::vector<std::string> args{"-u", "DISPLAY"};
    if (!display.empty()) args.push_back("DISPLAY=" + display);
    args.insert(args.end(), {testsupport::BinPath("pOrderDesk"), mission});
    ASSERT_TRUE(desk.Start("/usr/bin/env", args, inFolder("pOrderDesk.log")));
  }

  testsupport::ChildProcess& desk = child();
};

TEST_F(OrderDeskProcess, WithoutAPlanServerItEndsAtStartUp) {
  startDesk("");
  int status = 0;
  ASSERT_TRUE(desk.Wait(kPatience, &status)) << desk.Output();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(desk.Output().find("connect: Connection refused"), std::string::npos) << desk.Output();
  EXPECT_EQ(desk.Output().find("error="), std::string::npos) << "no step ran";
}

TEST_F(OrderDeskProcess, WithoutADisplayAWindowRequestIsRefusedAndTheProgramRunsOn) {
  for (const std::string display : {"", ":975"}) {
    SCOPED_TRACE("display '" + display + "'");
    imctest::FakeImcServer plans;
    ASSERT_TRUE(plans.listen(6000));
    startDesk(display);
    ASSERT_TRUE(plans.accept(kPatience)) << desk.Output();
    ASSERT_TRUE(bustest::WaitForLine(desk, "error=0editView0", kPatience)) << desk.Output();
    // Posted until it is taken (the subscription may reach the bus after the first step).
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          observer.PostText("SendTask", "true");
          return bustest::WaitForLine(desk, "pOrderDesk: cannot open the display", 1.0);
        },
        kPatience))
        << desk.Output();
    const size_t steps = bustest::LinesStartingWith(desk.Output(), "error=").size();
    ASSERT_TRUE(bustest::WaitForLine(desk, "error=0editView0", kPatience, steps + 2))
        << desk.Output();
    EXPECT_TRUE(desk.Running());
    EXPECT_EQ(bustest::LinesStartingWith(desk.Output(), "editView = true").size(), 0u);
    desk.Stop();
  }
  bool postedFalse = false;
  for (const CMOOSMsg& msg : observer.ReceivedOf("SendTask"))
    postedFalse = postedFalse || (msg.GetSource() == "pOrderDesk" && msg.GetString() == "false");
  EXPECT_TRUE(postedFalse) << "the program posts SendTask = false when it connects";
}

}  // namespace
