// A program's bus inputs as one table: each row names a variable and the member function that
// handles it. The same table makes the subscriptions (in row order) and dispatches the mail, so
// the two cannot drift apart.
//
//   const mailtable::Table<MyApp>& MyApp::inputs() {   // a static member
//     static const mailtable::Table<MyApp> table{
//         {"NAV_X", &MyApp::takeX},           // bool MyApp::takeX(const CMOOSMsg&)
//         {"uMy_cmd", &MyApp::takeCommand}};
//     return table;
//   }
//   void MyApp::RegisterVariables() { inputs().subscribe(*this); }
//   // OnNewMail, for each message of the batch: inputs().dispatch(*this, msg)
#pragma once

#include <initializer_list>
#include <vector>

#include "moos/MOOSMsg.h"

namespace mailtable {

template <typename App>
struct Input {
  const char* name;
  // Handles one message of this variable; false when it refused the message.
  bool (App::*handle)(const CMOOSMsg& msg);
};

template <typename App>
class Table {
 public:
  Table(std::initializer_list<Input<App>> inputs) : rows(inputs) {}

  // Subscribes the application to every variable of the table, in row order, interval 0.
  void subscribe(App& app) const {
    for (const Input<App>& row : rows) app.Register(row.name, 0);
  }

  // Hands the message to its row's handler and returns the handler's result; mail of a
  // variable not in the table is ignored (true).
  bool dispatch(App& app, const CMOOSMsg& msg) const {
    for (const Input<App>& row : rows)
      if (msg.GetKey() == row.name) return (app.*row.handle)(msg);
    return true;
  }

  const std::vector<Input<App>>& inputs() const { return rows; }

 private:
  std::vector<Input<App>> rows;
};

}  // namespace mailtable
