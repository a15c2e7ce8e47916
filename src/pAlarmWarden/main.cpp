/*
 * Starts the process watch application through the launch shell, under its default name.
 */
#include "AlarmWarden.h"
#include "AlarmWarden_Info.h"
#include "LaunchShellA.h"

int main(int argc, char* argv[]) {
  return launchShellA<AlarmWarden>(argc, argv, alarmwarden::kProgramName);
}
