// uSimLite mission.moos [name]: the bench's vehicle simulation and navigation stand-in.
#include <string>

#include "SimLite.h"

int main(int argc, char* argv[]) {
  const std::string mission = argc > 1 ? argv[1] : "";
  const std::string name = argc > 2 && argv[2][0] != '-' ? argv[2] : "uSimLite";
  SimLite sim;
  sim.Run(name, mission, argc, argv);
  return 1;
}
