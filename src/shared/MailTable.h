// A program's bus inputs as one table: each row names a variable, the kind of value it carries
// and the member function that handles it. The same table makes the subscriptions (in row
// order) and dispatches the mail, so the two cannot drift apart.
//
//   const mailtable::Table<MyApp>& MyApp::inputs() {   // a static member
//     using mailtable::Kind;
//     static const mailtable::Table<MyApp> table{
//         {"NAV_X", Kind::Number, &MyApp::takeX},     // bool MyApp::takeX(const CMOOSMsg&)
//         {"uMy_cmd", Kind::Text, &MyApp::takeCommand}};
//     return table;
//   }
//   void MyApp::RegisterVariables() { inputs().subscribe(*this); }
//   // OnNewMail, for each message of the batch: inputs().dispatch(*this, msg)
#pragma once

#include <initializer_list>
#include <iostream>
#include <ostream>
#include <vector>

#include "moos/MOOSMsg.h"

namespace mailtable {

// Number: a numeric posting. Text: a text posting (a JSON record, a word).
enum class Kind { Number, Text };

template <typename App>
struct Input {
  const char* name;
  Kind kind;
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

  // Hands the message to its row's handler and returns the handler's result. Mail of a
  // variable not in the table is ignored (true). A posting of the wrong kind is not handled:
  // it gives one line on `errors` and false, so that a text is never read as the number 0.
  bool dispatch(App& app, const CMOOSMsg& msg, std::ostream& errors = std::cerr) const {
    for (const Input<App>& row : rows) {
      if (msg.GetKey() != row.name) continue;
      const Kind posted = msg.IsDouble() ? Kind::Number : Kind::Text;
      if (posted != row.kind) {
        errors << "Ignored " << row.name << ": " << (posted == Kind::Number ? "a number" : "a text")
               << " where " << (row.kind == Kind::Number ? "a number" : "a text") << " is expected."
               << std::endl;
        return false;
      }
      return (app.*row.handle)(msg);
    }
    return true;
  }

  const std::vector<Input<App>>& inputs() const { return rows; }

 private:
  std::vector<Input<App>> rows;
};

}  // namespace mailtable
