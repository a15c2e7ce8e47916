// The mode ledger: after every message on the manual-enable flag or the task feedback record
// it decides the operating mode (OpMode.h) and posts it as the record uDevice_state_fb. No
// configuration, no file, no socket; the step does nothing.
//
// The smallest complete program of the suite: one application class, its inputs as one mail
// table (ModeLedger::inputs), one handler per input, and the logic it serves in a file of its
// own (OpMode.cpp) that knows nothing of the bus.
#pragma once

#include "MailTable.h"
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

  // Subscribes to the rows of inputs(). Safe on the communication thread: it only subscribes.
  void RegisterVariables();

  // Read-back for tests.
  double manual() const { return manualState; }
  double mission() const { return missionState; }

 private:
  // The bus inputs: the subscriptions, in this order, and the handler of each.
  static const mailtable::Table<ModeLedger>& inputs();
  // The postings of command rows taken so far, so that each is carried out once.
  mailtable::TakenPostings takenPostings;

  // The handlers: each takes its input into the state; false when the message cannot be read
  // (then nothing is posted for it).
  bool takeManualEnable(const CMOOSMsg& msg);
  bool takeTaskFeedback(const CMOOSMsg& msg);

  modeledger::OpModeLists opModeLists;
  // Until the first of each input arrives: manual control off, no task status (the record is
  // "null" unless the flag is 1).
  double manualState = 0;
  double missionState = -1;
};
