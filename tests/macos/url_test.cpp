// HTTPS GET against a local server on 127.0.0.1 that uses a throwaway certificate authority
// which only this test trusts. Every transfer is bounded by short timeouts.
#include "url.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "https_server.h"

namespace {

namespace fs = std::filesystem;
using https_server::free_port;
using https_server::LocalServer;
using https_server::Pki;

// Each test gets a loader that trusts only the suite's ca.pem, while the Pki and its served files
// are made once in SetUpTestSuite and deleted in TearDownTestSuite.
class Https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki = new Pki("vorlen-url");
    // small.txt is 19 bytes, exact.txt exactly the 1000-byte max_body of request(), and over.txt
    // one byte past it, so the bound is checked on both sides.
    std::ofstream(pki->dir / "small.txt") << "{\"version\":\"1.2.0\"}";
    std::ofstream(pki->dir / "exact.txt") << std::string(1000, 'x');
    std::ofstream(pki->dir / "over.txt") << std::string(1001, 'x');
  }
  static void TearDownTestSuite() { delete pki; }
  void SetUp() override {
    // A fatal failure in SetUp stops the test before its body runs, so no test reaches the network
    // without certificates.
    if (!pki->ok) GTEST_FAIL() << "openssl could not make the test certificates";
    loader.trusted_ca = pki->dir / "ca.pem";
  }
  // The 2- and 5-second timeouts keep the failing cases short, and max_body matches exact.txt.
  plat::UrlRequest request(const std::string& url) const {
    plat::UrlRequest r;
    r.url = url;
    r.headers = {{"Accept", "application/json"}};
    r.request_timeout = 2;
    r.resource_timeout = 5;
    r.max_body = 1000;
    return r;
  }
  static Pki* pki;
  plat::UrlLoader loader;
};
Pki* Https::pki = nullptr;

TEST_F(Https, FetchesABodyWithinTheSizeBound) {
  LocalServer server(*pki, "srv");
  struct Case {
    const char* file;
    std::size_t size;
  } cases[] = {{"small.txt", 19}, {"exact.txt", 1000}};
  for (const auto& c : cases) {
    auto r = loader.fetch(request(server.url(c.file)));
    // The streamed message runs only when the assertion fails, which is exactly when error holds a
    // value to read description from.
    ASSERT_FALSE(r.error) << c.file << ": " << r.error->description;
    EXPECT_EQ(r.status, 200) << c.file;
    EXPECT_EQ(r.body.size(), c.size) << c.file;
  }
}

TEST_F(Https, FailsWithThePlatformsErrorCodes) {
  LocalServer good(*pki, "srv");
  // The case table expects this server's certificate to be rejected by a loader trusting only
  // ca.pem.
  LocalServer rogue(*pki, "rogue");
  // Accepts connections and never answers the TLS handshake.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays zero, so bind takes a free loopback port, which getsockname then reads back
  // into `a` for the URL.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(silent, 4);
  socklen_t len = sizeof a;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
  std::string silent_url = "https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";

  struct Case {
    const char* name;
    std::string url;
    long code;
  } cases[] = {
      {"oversized body", good.url("over.txt"), plat::url_error::kDataLengthExceedsMaximum},
      {"certificate not verified", rogue.url("small.txt"),
       plat::url_error::kServerCertificateUntrusted},
      {"refused", "https://127.0.0.1:" + std::to_string(free_port()) + "/x",
       plat::url_error::kCannotConnectToHost},
      {"timeout", silent_url, plat::url_error::kTimedOut},
      {"plain http refused", "http://127.0.0.1:1/x", plat::url_error::kUnsupportedURL},
  };
  // Every failure must also leave the body empty.
  for (const auto& c : cases) {
    auto r = loader.fetch(request(c.url));
    ASSERT_TRUE(r.error) << c.name;
    EXPECT_EQ(r.error->code, c.code) << c.name << ": " << r.error->description;
    EXPECT_TRUE(r.body.empty()) << c.name;
  }
  ::close(silent);
}

TEST_F(Https, GetCompletesOnALoadingThread) {
  LocalServer server(*pki, "srv");
  std::promise<std::pair<std::string, std::thread::id>> done;
  // The callback fills the promise; get() below blocks until it runs, bounded only by the
  // request's own timeouts.
  loader.get(request(server.url("small.txt")), [&](plat::UrlResponse r) {
    done.set_value({r.body, std::this_thread::get_id()});
  });
  auto [body, thread] = done.get_future().get();
  EXPECT_EQ(body, "{\"version\":\"1.2.0\"}");
  // The callback must run on a thread other than the test's.
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(UrlLoader, AResponderAnswersWithoutANetwork) {
  plat::UrlLoader loader;
  // With a responder set, no connection is made; the response echoes the requested URL.
  loader.responder = [](const plat::UrlRequest& r) {
    return plat::UrlResponse{200, "echo " + r.url, std::nullopt};
  };
  std::string body;
  // The fields in order: url, headers, request_timeout, resource_timeout and max_body of 1 << 20.
  loader.get({"https://example.invalid/v", {{"Accept", "application/json"}}, 12, 12, 1 << 20},
             [&](plat::UrlResponse r) { body = r.body; });
  // The body is read right after get returns, so with a responder the callback has already run.
  EXPECT_EQ(body, "echo https://example.invalid/v");
  // answered keeps each request the responder served, with its headers.
  ASSERT_EQ(loader.answered.size(), 1u);
  EXPECT_EQ(loader.answered[0].headers[0].second, "application/json");
}

}  // namespace
