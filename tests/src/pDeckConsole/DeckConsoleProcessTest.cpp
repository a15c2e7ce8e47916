// pDeckConsole as a process on the real bus, in a network namespace of its own (its ports 6001
// and 8000, and the bus port, are fixed): command words posted on the bus become requests, and
// replies and telemetry are printed.
#include <gtest/gtest.h>

#include "FakeImcServer.h"
#include "ProcessFixture.h"
#include "SocketIo.h"

namespace {

using bustest::kPatience;

class DeckConsoleProcess : public testsupport::ProcessFixture {
 protected:
  void SetUpProcesses() override { startBus(); }

  void startConsole() {
    writeMission(bustest::Block("pDeckConsole", {"ProbeAddress = 127.0.0.1"}));
    ASSERT_TRUE(startProgram(console, "pDeckConsole", {mission}));
  }

  // Posts the word until a request arrives (the console subscribes once it is connected).
  bool postUntilSent(const std::string& word, imctest::FakeImcServer& imc) {
    const size_t before = imc.messages().size();
    return testsupport::WaitUntil(
        [&] {
          observer.PostText("Command", word);
          imc.pump(0.2);
          return imc.messages().size() > before;
        },
        kPatience);
  }

  testsupport::ChildProcess& console = child();
};

TEST_F(DeckConsoleProcess, CommandWordsReachTheServerAndRepliesAndTelemetryPrint) {
  imctest::FakeImcServer imc;
  ASSERT_TRUE(imc.listen(8000));
  startConsole();
  ASSERT_TRUE(imc.accept(kPatience)) << console.Output();
  ASSERT_TRUE(postUntilSent("GetPlanList", imc)) << console.Output();
  const IMC::PlanDB* request = imc.messageAs<IMC::PlanDB>(0);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->op, IMC::PlanDB::DBOP_GET_STATE);

  IMC::PlanDB reply;
  reply.setTimeStamp();
  reply.type = IMC::PlanDB::DBT_SUCCESS;
  reply.op = IMC::PlanDB::DBOP_GET_STATE;
  reply.info = "null";
  ASSERT_TRUE(imc.send(reply));
  IMC::VehicleState state;
  state.op_mode = 4;
  const std::vector<uint8_t> datagram = imctest::packetBytes(state);
  const int sender = socketio::openDatagram();
  ASSERT_TRUE(socketio::sendDatagram(sender, datagram.data(), datagram.size(),
                                     socketio::Endpoint::loopback(6001)));
  socketio::closeSocket(sender);

  ASSERT_TRUE(bustest::WaitForLine(console, "server receive PlanDB: ", kPatience))
      << console.Output();
  ASSERT_TRUE(bustest::WaitForLine(console, "server receive VehicleState: ", kPatience))
      << console.Output();
  const std::string output = console.Output();
  EXPECT_NE(output.find("pDeckConsole launching as pDeckConsole"), std::string::npos);
  EXPECT_NE(output.find("Command : GetPlanList\n"), std::string::npos);
  EXPECT_NE(output.find(", 1, 5\nnull\n"), std::string::npos) << output;
  EXPECT_NE(output.find(", 4\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

}  // namespace
