// A program's bus inputs as one table: each row names a variable of BusVariables.h (its name,
// the kind of value it carries, whether it is a state, a record or a command) and the member
// function that handles it. The same table makes the subscriptions (in row order) and dispatches
// the mail, so the two cannot drift apart.
//
//   const mailtable::Table<MyApp>& MyApp::inputs() {   // a static member
//     static const mailtable::Table<MyApp> table{
//         {bus::NAV_X, &MyApp::takeX},     // bool MyApp::takeX(const CMOOSMsg&)
//         {bus::uMission_task_fb, &MyApp::takeTask}};
//     return table;
//   }
//   void MyApp::RegisterVariables() { inputs().subscribe(*this); }
//   // A row without a handler ({bus::Key}) is subscribed to and its mail taken as handled:
//   // for a variable the program reads elsewhere (e.g. a logger that writes every batch whole).
//   // A state row whose handler acts on a posting (enters a mode, ends a task) rather than
//   // storing a level takes each posting once:
//   //   {bus::X, &MyApp::takeX, mailtable::Repeats::Skipped}
//   // OnNewMail, for each message of the batch: inputs().dispatch(*this, msg, takenPostings),
//   // where takenPostings is the application's mailtable::TakenPostings member.
#pragma once

#include <initializer_list>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "BusVariables.h"
#include "TakenPostings.h"
#include "moos/MOOSMsg.h"
#include "moos/MOOSTime.h"

namespace mailtable {

// Seconds with one decimal ("3.2"), for the lines of the table.
std::string secondsText(double seconds);

using bus::Kind;
using bus::Role;

// Whether a program takes a posting of a state again when it comes again (the server's current
// value after a reconnection). Commands and records are always taken once. A state whose handler
// only stores a level may take its repeats; one whose handler acts on a posting must skip them,
// so that the same posting handed again leaves things as they are.
enum class Repeats { Taken, Skipped };

template <typename App>
struct Input {
  // Handles one message of this variable; false when it refused the message.
  using Handler = bool (App::*)(const CMOOSMsg& msg);

  // Without a handler, the variable is subscribed to and its mail is taken as handled.
  // `stateRepeats` matters for a state row only.
  Input(const bus::Variable& variable, Handler handler = nullptr,
        Repeats stateRepeats = Repeats::Taken)
      : name(variable.name),
        kind(variable.kind),
        role(variable.role),
        handle(handler),
        repeats(stateRepeats) {}

  const char* name;
  Kind kind;
  Role role;
  Handler handle;
  Repeats repeats;
};

template <typename App>
class Table {
 public:
  Table(std::initializer_list<Input<App>> inputs) : rows(inputs) {}

  // Subscribes the application to every variable of the table, in row order, interval 0.
  void subscribe(App& app) const {
    for (const Input<App>& row : rows) app.Register(row.name, 0);
  }

  // Whether the program takes the posting: a posting of a command or record row once
  // (TakenPostings), with one line on `errors` for a command posted before the program started
  // or stamped ahead of the clock; every posting of a state row, or, with Repeats::Skipped (the
  // row's or the caller's, for every row), every posting once. Mail of a variable not in the
  // table is taken (and then ignored by handle).
  bool takes(const CMOOSMsg& msg, TakenPostings& taken, std::ostream& errors = std::cerr,
             Repeats repeats = Repeats::Taken) const {
    const Input<App>* row = rowOf(msg.GetKey());
    if (row == nullptr) return true;
    if (row->role == Role::State && row->repeats == Repeats::Taken && repeats == Repeats::Taken)
      return true;
    const double now = MOOSTime();
    switch (taken.judge(msg, row->role, now)) {
      case TakenPostings::Verdict::New:
        return true;
      case TakenPostings::Verdict::Again:
        return false;
      case TakenPostings::Verdict::BeforeStart:
        errors << "Ignored " << row->name << " from " << msg.GetSource() << ": posted "
               << secondsText(now - msg.GetTime()) << " s ago, before this program started."
               << std::endl;
        return false;
      case TakenPostings::Verdict::Ahead:
        errors << "Ignored " << row->name << " from " << msg.GetSource() << ": posted "
               << secondsText(msg.GetTime() - now)
               << " s ahead of the clock, before the clock was set back." << std::endl;
        return false;
    }
    return false;
  }

  // Hands the message to its row's handler and returns the handler's result. Mail of a
  // variable not in the table is ignored (true). A posting of the wrong kind is not handled:
  // it gives one line on `errors` and false, so that a text is never read as the number 0.
  bool handle(App& app, const CMOOSMsg& msg, std::ostream& errors = std::cerr) const {
    const Input<App>* row = rowOf(msg.GetKey());
    if (row == nullptr) return true;
    const Kind posted = msg.IsDouble() ? Kind::Number : Kind::Text;
    if (row->kind != Kind::Any && posted != row->kind) {
      errors << "Ignored " << row->name << ": " << (posted == Kind::Number ? "a number" : "a text")
             << " where " << (row->kind == Kind::Number ? "a number" : "a text") << " is expected."
             << std::endl;
      return false;
    }
    return row->handle == nullptr || (app.*row->handle)(msg);
  }

  // handle, for a posting the program takes (takes); a command not taken is passed over (true).
  bool dispatch(App& app, const CMOOSMsg& msg, TakenPostings& taken,
                std::ostream& errors = std::cerr) const {
    return !takes(msg, taken, errors) || handle(app, msg, errors);
  }

  // Whether the table has a row for this variable (for mail the program handles apart from
  // the table, such as every "<process>_STATUS").
  bool holds(const std::string& name) const { return rowOf(name) != nullptr; }

 private:
  const Input<App>* rowOf(const std::string& name) const {
    for (const Input<App>& row : rows)
      if (name == row.name) return &row;
    return nullptr;
  }

  std::vector<Input<App>> rows;
};

}  // namespace mailtable
