// The version check's GET client: how a finished request becomes a text or a message, and the
// primary and fallback hosts against local HTTPS servers that only this test trusts.
#include "VLHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frontend_fixture.h"
#include "https_server.h"

namespace {

namespace fs = std::filesystem;
using https_server::LocalServer;
using https_server::Pki;

// Each case starts text and message at "stale", so VLSettle must set or clear both. The cases
// expect an error to win over any data, 262144 bytes to be the most taken as text, and any status
// outside 200 to 299 to give a message even when a body came, while an empty body gives its own
// message whatever the status.
TEST(VLSettle, TurnsAFinishedRequestIntoATextOrAMessage) {
  // 262144 bytes passes as text; exact plus one byte, 262145, gives the message that carries the
  // byte count.
  const std::string exact(262144, 'x');
  struct Case {
    const char* name;
    std::optional<std::string> data;
    std::optional<plat::UrlError> error;
    long status;
    std::optional<std::string> text;
    std::optional<std::string> message;
  } cases[] = {
      {"error first", std::string("body"),
       plat::UrlError{plat::url_error::kTimedOut, "The request timed out."}, 200, std::nullopt,
       "The request timed out. (NSURLError -1001)"},
      {"refused while it arrived", std::nullopt,
       plat::UrlError{plat::url_error::kDataLengthExceedsMaximum, "too big"}, 200, std::nullopt,
       "response too large (more than 262144 bytes)"},
      {"no data", std::nullopt, std::nullopt, 200, std::nullopt, "empty response body"},
      {"empty data", std::string(), std::nullopt, 204, std::nullopt, "empty response body"},
      {"exactly the limit", exact, std::nullopt, 200, exact, std::nullopt},
      {"one byte over", exact + "x", std::nullopt, 200, std::nullopt,
       "response too large (262145 bytes)"},
      {"not utf-8", std::string("ver\xff"), std::nullopt, 200, std::nullopt,
       "response is not utf-8"},
      {"an error page is no reply", std::string(R"({"version":"1.0"} <html>503</html>)"),
       std::nullopt, 503, std::nullopt, "HTTP status 503"},
      {"a redirect left unfollowed", std::string("<html>portal</html>"), std::nullopt, 302,
       std::nullopt, "HTTP status 302"},
      {"no status", std::string("body"), std::nullopt, 0, std::nullopt, "HTTP status 0"},
      {"the last success status", std::string("body"), std::nullopt, 299, std::string("body"),
       std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::string> text = "stale", message = "stale";
    VLSettle(c.data, c.error, c.status, text, message);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
}

// The version is read from the "version" field of a JSON object. It is taken only when it is one
// to four runs of digits joined by single dots and no longer than 32 characters; anything else,
// and a body that is not JSON, gives "".
TEST(VorlenPublishedVersion, TakesOneToFourNumbersOfAtMost32Characters) {
  // Three ten-digit runs and two dots make exactly 32 characters, so appending "1" makes 33, which
  // is refused.
  const std::string at_limit = "1234567890.1234567890.1234567890";  // 32 characters
  struct Case {
    std::string version;
    std::string taken;
  } cases[] = {
      {"7", "7"},        {"1.2.3.4", "1.2.3.4"}, {at_limit, at_limit}, {at_limit + "1", ""},
      {"1.2.3.4.5", ""}, {"1..2", ""},           {".1", ""},           {"1.", ""},
      {"v1.2", ""},      {"1.2-beta", ""},       {"<script>", ""},     {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VorlenPublishedVersion(R"({"version":")" + c.version + R"("})"), c.taken)
        << c.version;
  EXPECT_EQ(VorlenPublishedVersion("<html>down</html>"), "");
}

// One Pki serves the whole suite, and its directory is the tree the local servers answer from. v1
// holds a small version reply, and big/v1 holds a body one byte over the 262144 limit.
class VersionGet : public frontend_fixture::FrontEnd {
 protected:
  static void SetUpTestSuite() {
    pki = new Pki("vorlen-version");
    fs::create_directories(pki->dir / "v1");
    std::ofstream(pki->dir / "v1" / "ime-version?platform=macos") << R"({"version":"1.2.0"})";
    fs::create_directories(pki->dir / "big" / "v1");
    std::ofstream(pki->dir / "big" / "v1" / "ime-version?platform=macos")
        << std::string(262145, 'x');
  }
  static void TearDownTestSuite() { delete pki; }
  void SetUp() override {
    FrontEnd::SetUp();
    // Without certificates no server can be trusted, so each test fails here at once instead of
    // running against no CA.
    if (!pki->ok) GTEST_FAIL() << "openssl could not make the test certificates";
    // Requests trust only this CA, so the "srv" servers are accepted while the "rogue" case
    // expects NSURLError -1202.
    p->url.trusted_ca = pki->dir / "ca.pem";
  }

  // Runs the download-version request and the main loop until its completion ran.
  std::pair<std::optional<std::string>, std::optional<std::string>> fetch(
      const std::string& primary, const std::string& fallback) {
    // These two Info keys choose the hosts the request tries, the primary first and then the
    // fallback.
    p->bundle.info["VorlenVersionServiceBase"] = primary;
    p->bundle.info["VorlenVersionServiceFallbackBase"] = fallback;
    bool done = false;
    std::optional<std::string> text, message;
    VorlenGetDownloadVersion(kVorlenVersionPath,
                             [&](std::optional<std::string> t, std::optional<std::string> m) {
                               EXPECT_TRUE(plat::is_main_thread());
                               text = std::move(t);
                               message = std::move(m);
                               done = true;
                             });
    // Polls at most 600 times at 50 ms, about 30 seconds, running due main-loop work each time,
    // because the completion must arrive on the main thread.
    for (int i = 0; i < 600 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      p->main.run_due();
    }
    EXPECT_TRUE(done);
    return {text, message};
  }

  static Pki* pki;
};
Pki* VersionGet::pki = nullptr;

// The fallback is tried when the primary gives no text, whether it was refused or too large. When
// both fail, the message is the fallback's; plain http fails on both hosts with -1002.
TEST_F(VersionGet, FallsBackOnceWhenThePrimaryGivesNoText) {
  LocalServer good(*pki, "srv");
  LocalServer rogue(*pki, "rogue");
  // A free port with no server on it, so every connection to it is refused.
  const std::string refused = "https://127.0.0.1:" + std::to_string(https_server::free_port());
  const std::string reply = R"({"version":"1.2.0"})";
  struct Case {
    const char* name;
    std::string primary, fallback;
    std::optional<std::string> text;
    std::string message_part;  // empty: no message
  } cases[] = {
      {"primary answers", good.url("v1"), refused + "/v1", reply, ""},
      {"primary refused", refused + "/v1", good.url("v1"), reply, ""},
      {"primary too large", good.url("big/v1"), good.url("v1"), reply, ""},
      {"both fail: the fallback's message", refused + "/v1", rogue.url("v1"), std::nullopt,
       "(NSURLError -1202)"},
      {"both too large: refused while it arrives", good.url("big/v1"), good.url("big/v1"),
       std::nullopt, "response too large (more than 262144 bytes)"},
      {"plain http is never fetched", "http://127.0.0.1:1/v1", "http://127.0.0.1:1/v1",
       std::nullopt, "(NSURLError -1002)"},
  };
  for (const auto& c : cases) {
    auto [text, message] = fetch(c.primary, c.fallback);
    EXPECT_EQ(text, c.text) << c.name;
    // *message is streamed only if EXPECT_FALSE fails, that is only when a message is present, so
    // an empty optional is never dereferenced.
    if (c.message_part.empty())
      EXPECT_FALSE(message) << c.name << ": " << *message;
    else
      EXPECT_NE(message.value_or("").find(c.message_part), std::string::npos)
          << c.name << ": " << message.value_or("none");
  }
}

}  // namespace
