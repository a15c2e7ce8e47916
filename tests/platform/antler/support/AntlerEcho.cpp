// tAntlerEcho: a status-report program; answers each ANTLER_PING with ANTLER_PONG (the same
// count) and reports how many pings it heard.
#include "TestProgramMain.h"
#include "appcast/AppCastingMOOSApp.h"

namespace {

class AntlerEcho : public AppCastingMOOSApp {
 public:
  bool OnConnectToServer() override {
    RegisterVariables();
    Register("ANTLER_PING", 0);
    return true;
  }
  bool OnNewMail(MOOSMSG_LIST& mail) override {
    AppCastingMOOSApp::OnNewMail(mail);
    for (const CMOOSMsg& msg : mail) {
      if (msg.GetKey() != "ANTLER_PING") continue;
      if (++m_pings == 1) MOOSTrace("PING %s\n", msg.GetSource().c_str());
      Notify("ANTLER_PONG", msg.GetDouble());
    }
    return true;
  }
  bool Iterate() override {
    AppCastingMOOSApp::Iterate();
    PostReport();
    return true;
  }
  bool buildReport() override {
    m_msgs << "pings heard: " << m_pings << "\n";
    return true;
  }

 private:
  unsigned m_pings = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  AntlerEcho app;
  return RunTestProgram(app, argc, argv);
}
