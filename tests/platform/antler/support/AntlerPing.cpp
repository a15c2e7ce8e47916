// tAntlerPing: posts ANTLER_PING (a count) at every step and prints "MET <source>" at the first
// ANTLER_PONG and "APPCAST <source>" at the first status report it hears.
#include <string>

#include "TestProgramMain.h"

namespace {

class AntlerPing : public CMOOSApp {
 public:
  bool OnConnectToServer() override {
    Register("ANTLER_PONG", 0);
    Register("APPCAST", 0);
    return true;
  }
  bool OnNewMail(MOOSMSG_LIST& mail) override {
    for (const CMOOSMsg& msg : mail) {
      if (msg.GetKey() == "ANTLER_PONG" && !m_met) {
        m_met = true;
        MOOSTrace("MET %s\n", msg.GetSource().c_str());
      } else if (msg.GetKey() == "APPCAST" && !m_heard_report) {
        m_heard_report = true;
        MOOSTrace("APPCAST %s\n", msg.GetSource().c_str());
      }
    }
    return true;
  }
  bool Iterate() override { return Notify("ANTLER_PING", ++m_count); }

 private:
  double m_count = 0;
  bool m_met = false;
  bool m_heard_report = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  AntlerPing app;
  return RunTestProgram(app, argc, argv);
}
