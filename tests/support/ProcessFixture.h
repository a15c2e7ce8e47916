// The fixture of the process tests: the suite's real programs as child processes, with the real
// bus server on loopback, in the test binary's own network namespace (add_process_test), so the
// fixed bus port bustest::kBusPort (BusTestSupport.h) never meets another test's.
//
//   class HullLinkProcess : public testsupport::ProcessFixture {
//    protected:
//     void SetUpProcesses() override { startBus({"uDevice_monitor_fb"}); }
//     testsupport::ChildProcess& hullLink = child();
//   };
//   TEST_F(HullLinkProcess, Runs) {
//     writeMission(bustest::Block("pHullLink"));
//     ASSERT_TRUE(startProgram(hullLink, "pHullLink", {mission}));
//     ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "OwnNetwork.h"
#include "ProcessSupport.h"

namespace testsupport {

class ProcessFixture : public ::testing::Test {
 protected:
  // Skips the test unless the binary has a network namespace of its own, makes the folder,
  // then runs SetUpProcesses.
  void SetUp() final;
  // Stops the children (the last made first), then the bus server, and removes the folder,
  // which a failed test leaves for its logs to be read. An override calls it last.
  void TearDown() override;
  // A test's own set-up, after the fixture's; a fatal failure in it skips the test body.
  virtual void SetUpProcesses() {}

  // A child process owned by the fixture, made now; TearDown stops it with SIGTERM, then with
  // SIGKILL once `grace_seconds` have passed. A member `ChildProcess& name = child();` names one.
  ChildProcess& child(double grace_seconds = 2.0);

  // The path of `name` in the folder.
  std::string inFolder(const std::string& name) const { return folder + "/" + name; }
  // Writes `text` into the folder as `name`; its path.
  std::string writeFile(const std::string& name, const std::string& text) const;
  // Writes the mission for the bus on kBusPort (bustest::Mission) with `rest` after the server
  // lines (global lines and the programs' blocks) into the folder as `name`, and keeps its path
  // in `mission`.
  const std::string& writeMission(const std::string& rest, const std::string& name = "mission.moos",
                                  const std::string& community = "bench");

  // Starts the bus server on kBusPort, its output in MOOSDB.log of the folder, and connects
  // the observer as "tester", subscribed to `variables` (none when empty).
  void startBus(const std::vector<std::string>& variables = {});
  // Starts the suite's program `program` (from its bin folder) as `process`, with argv[0]
  // `argv0` (the program's name by default), its output in <log>.log of the folder (the
  // program's name by default).
  bool startProgram(ChildProcess& process, const std::string& program,
                    const std::vector<std::string>& args, const std::string& log = "",
                    const std::string& argv0 = "") const;
  // Starts the launcher pAntler on the mission at `mission_path`, its programs' outputs going
  // to the folder and its own to launcher.out there.
  bool startLauncher(ChildProcess& launcher, const std::string& mission_path) const;
  // Runs uPokeDB on `mission` with the pokes ("VAR=value", "VAR:=text"); true when it exited
  // 0, that is once the server has confirmed them all.
  bool poke(const std::vector<std::string>& pokes) const;

  std::string folder;   // a new temporary folder, removed by TearDown
  std::string mission;  // the path writeMission wrote
  bustest::Server server;
  bustest::Observer observer;

 private:
  struct Child {
    ChildProcess process;
    double grace_seconds = 2.0;
  };
  std::list<Child> m_Children;
};

}  // namespace testsupport
