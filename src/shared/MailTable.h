// A program's bus inputs as one table: each row names a variable of BusVariables.h (its name
// and the kind of value it carries) and the member function that handles it. The same table
// makes the subscriptions (in row order) and dispatches the mail, so the two cannot drift apart.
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
//   // OnNewMail, for each message of the batch: inputs().dispatch(*this, msg)
#pragma once

#include <initializer_list>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "BusVariables.h"
#include "moos/MOOSMsg.h"

namespace mailtable {

using bus::Kind;

template <typename App>
struct Input {
  // Handles one message of this variable; false when it refused the message.
  using Handler = bool (App::*)(const CMOOSMsg& msg);

  // Without a handler, the variable is subscribed to and its mail is taken as handled.
  Input(const bus::Variable& variable, Handler handler = nullptr)
      : name(variable.name), kind(variable.kind), handle(handler) {}

  const char* name;
  Kind kind;
  Handler handle;
};

template <typename App>
class Table {
 public:
  Table(std::initializer_list<Input<App>> inputs) : rows(inputs) {}

  // Subscribes the application to every variable of the table, in row order, interval 0.
  void subscribe(App& app) const {
    for (const Input<App>& row : rows) app.Register(row.name, 0);
  }

  // Hands the message to its row's handler and returns the handler's result. Mail of a
  // variable not in the table is ignored (true). A posting of the wrong kind is not handled:
  // it gives one line on `errors` and false, so that a text is never read as the number 0.
  bool dispatch(App& app, const CMOOSMsg& msg, std::ostream& errors = std::cerr) const {
    for (const Input<App>& row : rows) {
      if (msg.GetKey() != row.name) continue;
      const Kind posted = msg.IsDouble() ? Kind::Number : Kind::Text;
      if (row.kind != Kind::Any && posted != row.kind) {
        errors << "Ignored " << row.name << ": " << (posted == Kind::Number ? "a number" : "a text")
               << " where " << (row.kind == Kind::Number ? "a number" : "a text") << " is expected."
               << std::endl;
        return false;
      }
      return row.handle == nullptr || (app.*row.handle)(msg);
    }
    return true;
  }

  // Whether the table has a row for this variable (for mail the program handles apart from
  // the table, such as every "<process>_STATUS").
  bool holds(const std::string& name) const {
    for (const Input<App>& row : rows)
      if (name == row.name) return true;
    return false;
  }

 private:
  std::vector<Input<App>> rows;
};

}  // namespace mailtable
