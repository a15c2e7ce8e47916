// The mode ledger: after every message on the manual-enable flag or the task feedback record
// it decides the operating mode (OpMode.h) and posts it as the record uDevice_state_fb. No
// configuration, no file, no socket; the step does nothing.
#pragma once

#include "OpMode.h"
#include "moos/MOOSApp.h"

class ModeLedger : public CMOOSApp {
 public:
  ModeLedger() = default;
  ~ModeLedger() override = default;

  bool Iterate() override;
  bool OnNewMail(MOOSMSG_LIST& NewMail) override;
  bool OnStartUp() override;
  bool OnConnectToServer() override;

  void RegisterVariables();

  // Read-back for tests.
  double manual() const { return manualState; }
  double mission() const { return missionState; }

 private:
  // Takes the message's input; false when a task feedback record cannot be read.
  bool takeInput(const CMOOSMsg& msg);

  modeledger::OpModeLists opModeLists;
  // Until the first of each input arrives: manual control off, no task status (the record is
  // "null" unless the flag is 1).
  double manualState = 0;
  double missionState = -1;
};
