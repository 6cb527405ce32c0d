// Sessions on a virtual platform: the tiny dictionary data set as the bundle's resources, a
// Library folder of the test's own, one screen, and an input-method server whose controllers
// are VorlenControllers. Every case starts from a fresh front-end state.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorlenController.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "imeext/handle_fixture.h"
#include "platform.h"

namespace controller_fixture {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_front_state();
    p = &plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    p->folders.library = data.dir / "Library";
    p->bundle.resource_dir = data.dir;
    p->bundle.info = {{plat::kControllerClassKey, kVorlenControllerClass}};
    p->screens = {{plat::Rect{{0, 0}, {1440, 900}}, plat::Rect{{0, 0}, {1440, 875}}, 1, 1}};
    p->main_screen = 0;
    p->input_sources.current = plat::InputSource{"com.quorvantel.inputmethod.Vorlen.pinyin"};
    VorlenController::registerClass();
    server = plat::create_server("Vorlen_1_Connection", "com.quorvantel.inputmethod.Vorlen");
  }
  void TearDown() override {
    server.reset();
    reset_front_state();
  }

  // A new client application's session; its controller is made on first use.
  std::shared_ptr<plat::Client> newClient() {
    clients.push_back(std::make_shared<plat::Client>());
    return clients.back();
  }
  std::shared_ptr<VorlenController> controller(const std::shared_ptr<plat::Client>& client) {
    return std::static_pointer_cast<VorlenController>(server->session(client));
  }

  VorlenPanelWindow& panel() { return *VorlenPanelWindow::sharedPanel(); }
  fs::path userFolder() const {
    return data.dir / "Library" / "Application Support" / "Selmaru输入法";
  }
  fs::path userFile() const { return userFolder() / "userdata.json"; }
  std::string trace() const {
    return read_file(data.dir / "Library" / "Logs" / "Quorvantel" / "ime_trace.log");
  }
  std::vector<std::string> log() const { return p->log.captured(); }

  handle_fixture::DataSet data;
  plat::Platform* p = nullptr;
  std::unique_ptr<plat::Server> server;
  std::vector<std::shared_ptr<plat::Client>> clients;
};

}  // namespace controller_fixture
