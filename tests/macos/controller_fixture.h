// Sessions on the front end's virtual platform: one screen, this input method's keyboard source,
// an unreachable version service, and an input-method server whose controllers are
// VorlenControllers.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "VorlenController.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"
#include "frontend_fixture.h"
#include "platform.h"
#include "trace_lines.h"

namespace controller_fixture {

using frontend_fixture::read_file;

class Sessions : public frontend_fixture::FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    p->bundle.info[plat::kControllerClassKey] = kVorlenControllerClass;
    p->screens = {{plat::Rect{{0, 0}, {1440, 900}}, plat::Rect{{0, 0}, {1440, 875}}, 1, 1}};
    p->main_screen = 0;
    p->input_sources.current = plat::InputSource{"com.quorvantel.inputmethod.Vorlen.pinyin"};
    // The daily version check at activation finds the service unreachable.
    p->url.responder = [](const plat::UrlRequest&) {
      return plat::UrlResponse{0, "", plat::UrlError{plat::url_error::kCannotFindHost, "offline"}};
    };
    VorlenController::registerClass();
    server = plat::create_server("Vorlen_1_Connection", "com.quorvantel.inputmethod.Vorlen");
  }
  void TearDown() override {
    server.reset();
    FrontEnd::TearDown();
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
  // The trace log's lines, without their times.
  std::vector<std::string> traced() const { return trace_lines(data.dir / "Library"); }
  std::string lastTraced() const {
    const auto lines = traced();
    return lines.empty() ? "" : lines.back();
  }
  bool tracedAnything(std::string_view part) const {
    const auto lines = traced();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
  }
  std::vector<std::string> log() const { return p->log.captured(); }

  std::unique_ptr<plat::Server> server;
  std::vector<std::shared_ptr<plat::Client>> clients;
};

}  // namespace controller_fixture
