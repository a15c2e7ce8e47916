/*
 * Runs the deck console under launch shell A with its program name.
 */
#include "DeckConsole.h"
#include "DeckConsole_Info.h"
#include "LaunchShellA.h"

int main(int argc, char* argv[]) {
  return launchShellA<DeckConsole>(argc, argv, deckconsole::kProgramName);
}
