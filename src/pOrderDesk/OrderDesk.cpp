// The task-sending window's life cycle: start-up, its input table and mail, the step that opens
// the window, and the button callbacks with the requests they send. The window is built in
// TaskWindow.cpp, the plan records in OrderDeskPlans.cpp.
#include "OrderDesk.h"

#include <FL/Fl.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <sys/time.h>

#include <cstdlib>

#include "ImcSend.h"

bool OrderDesk::OnStartUp() {
  // The block is read, but the program takes no settings from it.
  STRING_LIST block;
  m_MissionReader.GetConfiguration(GetAppName(), block);
  RegisterVariables();
  std::string failure;
  if (!sock_tcp_send.connect(orderdesk::kServerAddress, orderdesk::kServerPort, &failure) ||
      !sock_tcp_send.setKeepAlive(true, &failure)) {
    std::fprintf(output.err, "%s\n", failure.c_str());
    std::fflush(output.err);
    return false;
  }
  replyPoll.add(sock_tcp_send);
  return true;
}

bool OrderDesk::OnConnectToServer() {
  Notify(bus::SendTask.name, "false");
  RegisterVariables();
  return true;
}

// Both are read whatever their kind: a number is ignored without a word.
const mailtable::Table<OrderDesk>& OrderDesk::inputs() {
  static const mailtable::Table<OrderDesk> table{
      {bus::anyKind(bus::SendTask), &OrderDesk::takeSendTask},
      {bus::anyKind(bus::BHV_WARNING), &OrderDesk::takeWarning},
  };
  return table;
}

void OrderDesk::RegisterVariables() {
  inputs().subscribe(*this);
}

bool OrderDesk::OnNewMail(MOOSMSG_LIST& NewMail) {
  for (const CMOOSMsg& msg : NewMail) {
    std::fprintf(output.out, "%s\n", msg.TraceLine().c_str());
    std::fflush(output.out);
    inputs().dispatch(*this, msg, takenPostings);
  }
  return true;
}

bool OrderDesk::takeSendTask(const CMOOSMsg& msg) {
  if (msg.IsString() && msg.GetString() == "true") editView = true;
  return true;
}

bool OrderDesk::takeWarning(const CMOOSMsg& msg) {
  if (msg.IsString() && !msg.GetString().empty()) error = true;
  return true;
}

bool OrderDesk::Iterate() {
  discardReplies();
  if (editView) openWindow();
  if (error && view != nullptr) disp1->value("parameter incorrect");
  std::fprintf(output.out, "error=%deditView%d\n", error ? 1 : 0, editView ? 1 : 0);
  std::fflush(output.out);
  return true;
}

void OrderDesk::openWindow() {
  if (!displayReady()) {
    editView = false;
    return;
  }
  error = false;
  view = taskEditView();
  view->show();
  // Replies are drained while the window holds the thread too, so a server that answers every
  // request never blocks on a full connection.
  const int fd = sock_tcp_send.getNativeHandle();
  if (replyPoll.size() > 0) Fl::add_fd(fd, FL_READ, &OrderDesk::replyReadable, this);
  Fl::run();
  Fl::remove_fd(fd);
  // The loop ends once the last window is hidden, but the request to unmap it still waits in the
  // display connection's buffer; send it and let the server act on it before going idle.
  XSync(fl_display, False);
  std::fprintf(output.out, "editView = true\n");
  std::fflush(output.out);
  editView = false;
}

bool OrderDesk::displayReady() {
  if (fl_display != nullptr) return true;
  const char* name = std::getenv("DISPLAY");
  Display* display = name != nullptr && *name != '\0' ? XOpenDisplay(name) : nullptr;
  if (display == nullptr) {
    std::fprintf(output.err, "%s: cannot open the display \"%s\"; the task window is not shown\n",
                 GetAppName().c_str(), name != nullptr ? name : "");
    std::fflush(output.err);
    return false;
  }
  fl_open_display(display);
  return true;
}

void OrderDesk::discardReplies() {
  for (int reads = 0; reads < orderdesk::kMaxReadsPerStep; ++reads) {
    if (replyPoll.size() == 0 || replyPoll.poll(0) <= 0 || !replyPoll.wasTriggered(sock_tcp_send))
      return;
    std::string failure;
    if (sock_tcp_send.read(replyBuffer.data(), replyBuffer.size(), &failure) < 0) {
      std::fprintf(output.err, "%s\n", failure.c_str());
      std::fflush(output.err);
      Fl::remove_fd(sock_tcp_send.getNativeHandle());
      replyPoll.remove(sock_tcp_send);
      return;
    }
  }
}

void OrderDesk::replyReadable(int, void* desk) {
  static_cast<OrderDesk*>(desk)->discardReplies();
}

bool OrderDesk::tcpSendToServer(const IMC::Message* message, const std::string& address, int port) {
  return imcsend::tcpSendToServer(sock_tcp_send, *message, address, port, output.out);
}

double OrderDesk::getTimeStamp() {
  timeval now;
  gettimeofday(&now, nullptr);
  return (static_cast<double>(now.tv_sec) * 1000000.0 + static_cast<double>(now.tv_usec)) /
         1000000.0;
}

void OrderDesk::sendPlan(const std::string& record) {
  std::fprintf(output.out, "%s\n", record.c_str());
  std::fflush(output.out);
  IMC::PlanDB request;
  request.setTimeStamp();
  request.type = IMC::PlanDB::DBT_REQUEST;
  request.op = IMC::PlanDB::DBOP_SET;
  request.plan_id = "BHV_Waypoint";
  request.info = record;
  tcpSendToServer(&request, orderdesk::kServerAddress, orderdesk::kServerPort);
}

void OrderDesk::sendTask1Callback() {
  sendPlan(SetPlan1(orderdesk::kPlanSource, getTimeStamp()));
}

void OrderDesk::sendTask2Callback() {
  sendPlan(SetPlan2(orderdesk::kPlanSource, getTimeStamp()));
}

void OrderDesk::ModifyTask1Callback() {
  sendPlan(ModifyPlan1(orderdesk::kPlanSource, getTimeStamp()));
}

void OrderDesk::FeedbackTaskCallback() {
  IMC::PlanDB request;
  request.setTimeStamp();
  request.type = IMC::PlanDB::DBT_REQUEST;
  request.op = IMC::PlanDB::DBOP_GET_STATE;
  tcpSendToServer(&request, orderdesk::kServerAddress, orderdesk::kServerPort);
}

void OrderDesk::st_sendTask1Callback(Fl_Widget*, void* desk) {
  static_cast<OrderDesk*>(desk)->sendTask1Callback();
}

void OrderDesk::st_sendTask2Callback(Fl_Widget*, void* desk) {
  static_cast<OrderDesk*>(desk)->sendTask2Callback();
}

void OrderDesk::st_ModifyTask1Callback(Fl_Widget*, void* desk) {
  static_cast<OrderDesk*>(desk)->ModifyTask1Callback();
}

void OrderDesk::st_FeedbackTaskCallback(Fl_Widget*, void* desk) {
  static_cast<OrderDesk*>(desk)->FeedbackTaskCallback();
}
