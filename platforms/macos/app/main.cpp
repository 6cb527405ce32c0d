// The program: installs the real platform with the bundle's Info.plist and the dictionary
// files as resources, then runs the process entry.
#include <memory>

#include "VorlenMain.h"
#include "platform.h"

int main(int argc, char** argv) {
  auto p = std::make_unique<plat::Platform>(plat::MainLoop::Kind::Real);
  if (auto info = plat::read_info_plist(VORLEN_APP_INFO_PLIST)) p->bundle.info = *info;
  p->bundle.resource_dir = VORLEN_APP_RESOURCES;
  p->folders = plat::home_folders();
  if (p->folders.library && p->bundle.identifier())
    p->defaults = plat::UserDefaults::open(*p->folders.library / "Preferences" /
                                           (*p->bundle.identifier() + ".json"));
  plat::install(std::move(p));
  return VorlenMain(argc, argv);
}
