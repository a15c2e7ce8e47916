// pHelmLite mission.moos [name]: the bench helm stand-in.
#include <string>

#include "HelmLite.h"

int main(int argc, char* argv[]) {
  const std::string mission = argc > 1 ? argv[1] : "";
  const std::string name = argc > 2 && argv[2][0] != '-' ? argv[2] : "pHelmLite";
  HelmLite helm;
  helm.Run(name, mission, argc, argv);
  return 1;
}
