// The task-sending window: SendTask = "true" on the bus opens the "task config" window at the
// next step; its four buttons send fixed PlanDB requests (three sample plans in this program's
// older record form and a plan-database state request) to an IMC plan server on 127.0.0.1:6000.
// While the window is open the program is inside the toolkit's event loop.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "MailTable.h"
#include "dune/DUNE.h"
#include "moos/MOOSApp.h"

class Fl_Input;
class Fl_Input_;
class Fl_Multiline_Input;
class Fl_Output;
class Fl_Widget;
class Fl_Window;

namespace orderdesk {

constexpr const char* kServerAddress = "127.0.0.1";
constexpr uint16_t kServerPort = 6000;
constexpr const char* kPlanSource = "neptus-client-1";
// Reads of the server's replies per step at the most.
constexpr int kMaxReadsPerStep = 256;

// Where the program prints: standard output and error in the program.
struct Output {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

}  // namespace orderdesk

class OrderDesk : public CMOOSApp {
 public:
  explicit OrderDesk(orderdesk::Output output = orderdesk::Output());
  ~OrderDesk() override;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;

  // The bus inputs: the subscriptions, in this order, and the handler of each.
  static const mailtable::Table<OrderDesk>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;
  void RegisterVariables();
  // Builds a new "task config" window (not shown) around the path-tracking inputs, with the
  // default texts; sets disp1.
  Fl_Window* taskEditView();

  // Plan record texts (the older key set) of the sample plans.
  std::string SetPlan1(const std::string& sourceName, double stamp);
  std::string SetPlan2(const std::string& sourceName, double stamp);
  std::string ModifyPlan1(const std::string& sourceName, double stamp);

  // The buttons' work, and the toolkit's callbacks that pass it on (user data: the OrderDesk).
  void sendTask1Callback();
  void sendTask2Callback();
  void ModifyTask1Callback();
  void FeedbackTaskCallback();
  static void st_sendTask1Callback(Fl_Widget* widget, void* desk);
  static void st_sendTask2Callback(Fl_Widget* widget, void* desk);
  static void st_ModifyTask1Callback(Fl_Widget* widget, void* desk);
  static void st_FeedbackTaskCallback(Fl_Widget* widget, void* desk);

  // The IMC send helper on the connection to the plan server.
  bool tcpSendToServer(const IMC::Message* message, const std::string& address, int port);
  // Wall-clock seconds since the epoch, to the microsecond.
  static double getTimeStamp();

  // Read-only views for tests and diagnostics.
  bool editViewRequested() const { return editView; }
  bool errorSet() const { return error; }
  Fl_Window* lastWindow() const { return view; }
  Fl_Output* statusLine() const { return disp1; }
  // The path-tracking inputs in window order: capture radius, capture line, slip radius, lead,
  // lead damper, speed, repeat, polygon.
  std::array<Fl_Input_*, 8> pathTrackingInputs() const;

 private:
  // Opens the toolkit's display on first use; false, with one line on the error stream, when
  // there is none.
  bool displayReady();
  // SendTask: the text "true" opens the window at the next step; any other value is ignored.
  bool takeSendTask(const CMOOSMsg& msg);
  // BHV_WARNING: a non-empty text sets `error`; any other value is ignored.
  bool takeWarning(const CMOOSMsg& msg);
  void openWindow();
  void sendPlan(const std::string& record);
  // Reads and drops whatever the plan server has sent, without waiting.
  void discardReplies();
  static void replyReadable(int fd, void* desk);

  orderdesk::Output output;
  bool error = false;          // a non-empty BHV_WARNING came since the window last opened
  bool editView = false;       // open the window at the next step
  Fl_Output* disp1 = nullptr;  // the status line of the newest window
  Fl_Window* view = nullptr;   // the newest window
  Fl_Input* capture_radius = nullptr;
  Fl_Input* capture_line = nullptr;
  Fl_Input* slip_radius = nullptr;
  Fl_Input* lead = nullptr;
  Fl_Input* lead_damper = nullptr;
  Fl_Input* speed = nullptr;
  Fl_Input* repeat = nullptr;
  Fl_Multiline_Input* polygon = nullptr;
  Network::TCPSocket sock_tcp_send;
  IO::Poll replyPoll;  // the connection, while replies can be read from it
  std::vector<uint8_t> replyBuffer;
  // Every window built, newest last; released only with the application object.
  std::vector<Fl_Window*> windows;
};
