/*
 * Gives each process test a temporary folder, a bus server with an observer, and child processes,
 * all torn down by TearDown. SetUp skips the test without a network namespace of its own, then
 * makes the folder before SetUpProcesses, so a test's own set-up can write files and start
 * programs there. Children made by child() live in a std::list, so the references handed out stay
 * valid as more are added.
 */
#include "ProcessFixture.h"

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

void ProcessFixture::SetUp() {
  REQUIRE_OWN_NETWORK();
  folder = MakeTempDir();
  ASSERT_FALSE(folder.empty());
  SetUpProcesses();
}

void ProcessFixture::TearDown() {
  // Reverse iteration stops the last-made child first, each with its own grace period, before the
  // bus server they may be connected to.
  for (auto child = m_Children.rbegin(); child != m_Children.rend(); ++child)
    child->process.Stop(child->grace_seconds);
  server.Process().Stop();
  // Kept after a failure so its logs can be read.
  if (!folder.empty() && !HasFailure()) std::filesystem::remove_all(folder);
}

ChildProcess& ProcessFixture::child(double grace_seconds) {
  m_Children.emplace_back();
  m_Children.back().grace_seconds = grace_seconds;
  return m_Children.back().process;
}

std::string ProcessFixture::writeFile(const std::string& name, const std::string& text) const {
  const std::string path = inFolder(name);
  // Binary mode writes the text byte for byte; a failed write is not reported, only the path is
  // returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

const std::string& ProcessFixture::writeMission(const std::string& rest, const std::string& name,
                                                const std::string& community) {
  mission = writeFile(name, bustest::Mission(bustest::kBusPort, rest, community));
  return mission;
}

void ProcessFixture::startBus(const std::vector<std::string>& variables) {
  ASSERT_TRUE(server.Start(bustest::kBusPort, inFolder("MOOSDB.log")));
  ASSERT_TRUE(observer.Start(bustest::kBusPort, "tester"));
  if (!variables.empty()) {
    ASSERT_TRUE(observer.Subscribe(variables));
  }
}

bool ProcessFixture::startProgram(ChildProcess& process, const std::string& program,
                                  const std::vector<std::string>& args, const std::string& log,
                                  const std::string& argv0) const {
  // The log name defaults to the program's, e.g. "pHullLink" logs to pHullLink.log in the folder.
  return process.Start(BinPath(program), args, inFolder((log.empty() ? program : log) + ".log"),
                       argv0);
}

bool ProcessFixture::startLauncher(ChildProcess& launcher, const std::string& mission_path) const {
  return launcher.Start(BinPath("pAntler"), {"--outdir=" + folder, mission_path},
                        inFolder("launcher.out"));
}

bool ProcessFixture::poke(const std::vector<std::string>& pokes) const {
  std::vector<std::string> args{mission};
  args.insert(args.end(), pokes.begin(), pokes.end());
  ChildProcess tool;
  int status = -1;
  // Needs the start, an exit within kPatience and exit status 0. A time-out, a death by signal or
  // a nonzero exit all give false.
  return tool.Start(BinPath("uPokeDB"), args, inFolder("uPokeDB.log")) &&
         tool.Wait(bustest::kPatience, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
