// An active session on a character index of the test's own, fed keys as the key handling
// feeds them: into the engine through the C interface, then the controller's refresh.
#pragma once

#include <string>
#include <vector>

#include "controller_fixture.h"
#include "vorlen_ime.h"

namespace compose_fixture {

class Composing : public controller_fixture::Sessions {
 protected:
  // Writes `index` as the bundle's index.json, then activates a new client's session.
  void startSession(const char* index) {
    handle_fixture::write_file(data.dir / "index.json", index);
    client = newClient();
    server->activate(client);
    c = controller(client);
    ASSERT_NE(c->ime(), nullptr);
  }
  void type(const char* letters) {
    vorlen_ime_key(c->ime(), letters);
    c->refreshWithClient(client.get());
  }
  std::string stripText() { return panel().stripLabel().text; }
  // The traced lines that start with `prefix`, in order.
  std::vector<std::string> tracedStarting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : traced())
      if (line.starts_with(prefix)) found.push_back(line);
    return found;
  }

  std::shared_ptr<plat::Client> client;
  std::shared_ptr<VorlenController> c;
};

}  // namespace compose_fixture
