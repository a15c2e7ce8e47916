// uSimLite: a small stand-in for the vehicle simulation and the platform's navigation, for the
// bench. At every step it takes the board emulator's newest command datagram, advances the
// vehicle model, posts the navigation variables (NAV_X east, NAV_Y north, NAV_Z, NAV_DEPTH,
// NAV_HEADING, NAV_YAW, NAV_SPEED, NAV_PITCH degrees, NAV_LAT, NAV_LONG from the mission origin)
// and sends the same state back to the emulator as a state datagram.
//
// Block keys: LISTEN_PORT (command datagrams, default 8085), EMULATOR_PORT (state datagrams,
// default 8080), START_X, START_Y, START_DEPTH, START_HEADING. Global keys: LatOrigin,
// LongOrigin, AltOrigin.
#pragma once

#include <GeographicLib/LocalCartesian.hpp>
#include <string>

#include "SimDatagramLink.h"
#include "VehicleModel.h"
#include "appcast/AppCastingMOOSApp.h"

class SimLite : public AppCastingMOOSApp {
 public:
  // Without a command datagram for this long the actuators go back to rest.
  static constexpr double kCommandTimeout = 2.0;
  // A longer gap between steps (a stalled machine) is integrated as this much.
  static constexpr double kMaxStep = 1.0;

  bool OnStartUp() override;
  bool OnConnectToServer() override;
  bool Iterate() override;
  bool buildReport() override;

  const simlite::VehicleModel& model() const { return m_model; }
  const simlite::Actuators& actuators() const { return m_actuators; }
  int listenPort() const { return m_link.listenPort(); }

 private:
  bool readConfiguration(simlite::VehicleState& start);
  void takeCommands(double now);
  void publish();

  simlite::VehicleModel m_model;
  simlite::SimDatagramLink m_link;
  simlite::Actuators m_actuators;
  GeographicLib::LocalCartesian m_origin;
  int m_listenPort = 8085;
  int m_emulatorPort = 8080;
  double m_lastStep = -1;
  double m_lastCommand = -1;
  unsigned m_commands = 0;
};
