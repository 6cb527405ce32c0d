// A virtual platform for front-end tests: a Library folder of its own, the tiny dictionary data
// set as the bundle's resources, the bundle version of the engine, and helpers that read and
// write userdata.json. Every case starts from a fresh front-end state.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "front_state.h"
#include "imeext/handle_fixture.h"
#include "platform.h"
#include "vorlen_ime.h"

namespace frontend_fixture {

namespace fs = std::filesystem;

using handle_fixture::read_file;

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_front_state();
    p = &plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
    p->folders.library = data.dir / "Library";
    p->bundle.resource_dir = data.dir;
    p->bundle.info = {{"CFBundleShortVersionString", "0.9.78"},
                      {"VorlenVersionServiceBase", "https://primary.test/v1"},
                      {"VorlenVersionServiceFallbackBase", "https://fallback.test/v1"},
                      {"VorlenDownloadPageURL", "https://primary.test/vorlen/ime/"}};
    p->utc_offset = 0;
  }
  void TearDown() override { reset_front_state(); }

  fs::path user_folder() const {
    return data.dir / "Library" / "Application Support" / "Selmaru输入法";
  }
  fs::path user_file() const { return user_folder() / "userdata.json"; }
  std::string today() const { return plat::local_day_text(p->main.wall_seconds()); }

  // Writes the user data that `change` makes in a fresh handle, as a session would save it.
  template <class F>
  void save_user_data(F change) {
    handle_fixture::Handle h(data.create());
    vorlen_ime_load_user(h, "{\"version\":1}");
    change(h.h);
    ASSERT_EQ(vorlen_ime_save_user(h, user_folder().c_str()), 1);
  }
  // A fresh handle with the file loaded, to look at what was saved.
  std::unique_ptr<handle_fixture::Handle> saved_user_data() const {
    auto h = std::make_unique<handle_fixture::Handle>(data.create());
    vorlen_ime_load_user(*h, read_file(user_file()).c_str());
    return h;
  }

  handle_fixture::DataSet data;
  plat::Platform* p = nullptr;
};

}  // namespace frontend_fixture
