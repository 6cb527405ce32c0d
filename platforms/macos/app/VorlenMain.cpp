// Process entry: the input-method server under the bundle's connection name.
#include "VorlenMain.h"

#include "VorlenController.h"
#include "front_state.h"
#include "platform.h"

int VorlenMain(int argc, char** argv) {
  plat::Platform& p = plat::platform();
  auto connection = p.bundle.info_value("InputMethodConnectionName");
  auto bundle_id = p.bundle.identifier();
  // Both the connection name and the bundle identifier must be present and non-empty. Otherwise 1
  // is returned before anything is registered.
  if (!connection || connection->empty() || !bundle_id || bundle_id->empty()) {
    plat::log(
        "Vorlen: Info.plist missing InputMethodConnectionName/bundle id (running outside the "
        ".inputmethod bundle?)");
    return 1;
  }
  VorlenController::registerClass();
  FrontState& state = front_state();
  // The server is kept in the shared front state, and failing to create it also returns 1.
  state.server = plat::create_server(*connection, *bundle_id);
  if (!state.server) {
    plat::log("Vorlen: IMKServer init failed (connection=%@ id=%@)", *connection, *bundle_id);
    return 1;
  }
  plat::log("Vorlen: IMKServer up, connection=%@", *connection);
  // Once start-up succeeds, the application loop's status is the return value.
  return plat::application_main(argc, argv);
}
