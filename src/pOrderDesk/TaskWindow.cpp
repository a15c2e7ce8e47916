// The "task config" window. Each opening builds a new window; the eight path-tracking inputs
// are made once and move into the newest window with their default texts. Old windows stay,
// hidden, as long as the application object. Nothing typed into the window is ever read.
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>

#include "OrderDesk.h"

namespace orderdesk {
namespace {

struct PathInputDefault {
  const char* label;
  const char* text;
};

// In window order: capture radius, capture line, slip radius, lead, lead damper, speed, repeat,
// polygon.
const PathInputDefault kPathInputs[8] = {
    {"capture radius", "5"}, {"capture line", "true"}, {"slip radius", "15.0"}, {"lead", "8"},
    {"lead damper", "1"},    {"speed", "10.0"},        {"repeat", "3"},         {"polygon", ""}};

}  // namespace
}  // namespace orderdesk

OrderDesk::OrderDesk(orderdesk::Output streams) : output(streams), replyBuffer(65535) {
  // Made outside any window: each opening adds them to its own path-tracking group.
  Fl_Group::current(nullptr);
  capture_radius = new Fl_Input(280, 205, 100, 30, orderdesk::kPathInputs[0].label);
  capture_line = new Fl_Input(80, 205, 100, 30, orderdesk::kPathInputs[1].label);
  slip_radius = new Fl_Input(280, 235, 100, 30, orderdesk::kPathInputs[2].label);
  lead = new Fl_Input(80, 235, 100, 30, orderdesk::kPathInputs[3].label);
  lead_damper = new Fl_Input(280, 265, 100, 30, orderdesk::kPathInputs[4].label);
  speed = new Fl_Input(80, 265, 100, 30, orderdesk::kPathInputs[5].label);
  repeat = new Fl_Input(80, 295, 100, 30, orderdesk::kPathInputs[6].label);
  polygon = new Fl_Multiline_Input(80, 325, 300, 100, orderdesk::kPathInputs[7].label);
}

OrderDesk::~OrderDesk() {
  for (Fl_Input_* input : pathTrackingInputs()) {
    if (input->parent() != nullptr) input->parent()->remove(input);
    delete input;
  }
  for (Fl_Window* window : windows) delete window;
}

std::array<Fl_Input_*, 8> OrderDesk::pathTrackingInputs() const {
  return {capture_radius, capture_line, slip_radius, lead, lead_damper, speed, repeat, polygon};
}

Fl_Window* OrderDesk::taskEditView() {
  Fl_Window* window = new Fl_Window(405, 600, "task config");
  windows.push_back(window);

  Fl_Group* commands = new Fl_Group(0, 0, 400, 70);
  commands->box(FL_GTK_UP_BOX);
  Fl_Button* send1 = new Fl_Button(5, 5, 90, 30, "send task 1");
  send1->callback(&OrderDesk::st_sendTask1Callback, this);
  Fl_Button* send2 = new Fl_Button(105, 5, 90, 30, "send task 2");
  send2->callback(&OrderDesk::st_sendTask2Callback, this);
  Fl_Button* modify1 = new Fl_Button(205, 5, 90, 30, "modify task 1");
  modify1->callback(&OrderDesk::st_ModifyTask1Callback, this);
  Fl_Button* load = new Fl_Button(295, 5, 90, 30, "load task");
  load->callback(&OrderDesk::st_FeedbackTaskCallback, this);
  disp1 = new Fl_Output(5, 35, 390, 30);
  disp1->box(FL_FLAT_BOX);
  commands->end();

  Fl_Group* task = new Fl_Group(0, 90, 400, 70, "task parameter");
  task->box(FL_GTK_UP_BOX);
  Fl_Menu_Button* type = new Fl_Menu_Button(5, 95, 100, 25, "task type");
  type->add("path tracking");
  type->add("fixed yaw");
  type->add("fixed depth");
  type->add("fixed speed");
  Fl_Input* priority = new Fl_Input(200, 90, 100, 30, "task priority");
  priority->value("100");
  Fl_Input* duration = new Fl_Input(200, 125, 100, 30, "task duration");
  duration->value("no-time-limit");
  task->end();

  Fl_Group* path = new Fl_Group(0, 180, 400, 300, "path tracking parameter");
  path->box(FL_GTK_UP_BOX);
  path->end();
  const std::array<Fl_Input_*, 8> inputs = pathTrackingInputs();
  for (size_t i = 0; i < inputs.size(); ++i) {
    path->add(inputs[i]);
    inputs[i]->value(orderdesk::kPathInputs[i].text);
  }

  window->end();
  return window;
}
