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

namespace {

namespace fs = std::filesystem;

// A loopback port that was free a moment ago.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

bool can_connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Certificates: a test authority, a server certificate it signed for 127.0.0.1, and a
// self-signed one for the same address that no trusted authority vouches for.
struct Pki {
  fs::path dir;
  bool ok = false;
  Pki() {
    dir = fs::temp_directory_path() / ("vorlen-url-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
    std::string d = dir.string();
    std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    ok = run("openssl req -x509" + ec + "-keyout " + d + "/ca.key -out " + d +
             "/ca.pem -days 2 -subj /CN=VorlenTestCA") &&
         run("openssl req" + ec + "-keyout " + d + "/srv.key -out " + d +
             "/srv.csr -subj /CN=127.0.0.1") &&
         run("openssl x509 -req -in " + d + "/srv.csr -CA " + d + "/ca.pem -CAkey " + d +
             "/ca.key -CAcreateserial -out " + d + "/srv.pem -days 2 -extfile " + d + "/ext.cnf") &&
         run("openssl req -x509" + ec + "-keyout " + d + "/rogue.key -out " + d +
             "/rogue.pem -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
    std::ofstream(dir / "small.txt") << "{\"version\":\"1.2.0\"}";
    std::ofstream(dir / "exact.txt") << std::string(1000, 'x');
    std::ofstream(dir / "over.txt") << std::string(1001, 'x');
  }
  ~Pki() { fs::remove_all(dir); }
};

// `openssl s_server` serving the files of the certificate folder.
struct LocalServer {
  pid_t pid = -1;
  int port = 0;
  LocalServer(const Pki& pki, const std::string& cert) {
    port = free_port();
    pid = ::fork();
    if (pid == 0) {
      if (::chdir(pki.dir.c_str()) != 0) ::_exit(127);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      std::string accept = "127.0.0.1:" + std::to_string(port);
      ::execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert",
               (cert + ".pem").c_str(), "-key", (cert + ".key").c_str(), "-WWW", "-quiet",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !can_connect(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~LocalServer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string url(const std::string& file) const {
    return "https://127.0.0.1:" + std::to_string(port) + "/" + file;
  }
};

class Https : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pki = new Pki; }
  static void TearDownTestSuite() { delete pki; }
  void SetUp() override {
    if (!pki->ok) GTEST_FAIL() << "openssl could not make the test certificates";
    loader.trusted_ca = pki->dir / "ca.pem";
  }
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
    ASSERT_FALSE(r.error) << c.file << ": " << r.error->description;
    EXPECT_EQ(r.status, 200) << c.file;
    EXPECT_EQ(r.body.size(), c.size) << c.file;
  }
}

TEST_F(Https, FailsWithThePlatformsErrorCodes) {
  LocalServer good(*pki, "srv");
  LocalServer rogue(*pki, "rogue");
  // Accepts connections and never answers the TLS handshake.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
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
  loader.get(request(server.url("small.txt")), [&](plat::UrlResponse r) {
    done.set_value({r.body, std::this_thread::get_id()});
  });
  auto [body, thread] = done.get_future().get();
  EXPECT_EQ(body, "{\"version\":\"1.2.0\"}");
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(UrlLoader, AResponderAnswersWithoutANetwork) {
  plat::UrlLoader loader;
  loader.responder = [](const plat::UrlRequest& r) {
    return plat::UrlResponse{200, "echo " + r.url, std::nullopt};
  };
  std::string body;
  loader.get({"https://example.invalid/v", {{"Accept", "application/json"}}, 12, 12, 1 << 20},
             [&](plat::UrlResponse r) { body = r.body; });
  EXPECT_EQ(body, "echo https://example.invalid/v");
  ASSERT_EQ(loader.answered.size(), 1u);
  EXPECT_EQ(loader.answered[0].headers[0].second, "application/json");
}

}  // namespace
