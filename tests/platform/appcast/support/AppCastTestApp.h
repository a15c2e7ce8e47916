// A small status-report program for the tests: its report body counts the reports built and
// shows what the derived steps saw.
#pragma once

#include <string>

#include "appcast/AppCastingMOOSApp.h"

class AppCastTestApp : public AppCastingMOOSApp {
 public:
  bool OnNewMail(MOOSMSG_LIST& mail) override {
    AppCastingMOOSApp::OnNewMail(mail);
    mail_seen_ = mail;
    return true;
  }
  bool Iterate() override {
    AppCastingMOOSApp::Iterate();
    m_msgs << "left over from the step\n";  // must not reach the report
    PostReport();
    return true;
  }
  bool buildReport() override {
    ++built_;
    m_msgs << "body " << built_ << "\n";
    return true;
  }

  int built_ = 0;
  MOOSMSG_LIST mail_seen_;
  double currTime() const { return m_curr_time; }
};
