// A local HTTPS server for tests: a throwaway certificate authority that only the test trusts,
// a server certificate it signed for 127.0.0.1, a self-signed rogue one, and `openssl s_server`
// serving the files of the certificate folder.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace https_server {

namespace fs = std::filesystem;

// A loopback port that was free a moment ago.
inline int free_port() {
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

inline bool can_connect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

inline bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Certificates: a test authority, a server certificate it signed for 127.0.0.1, and a
// self-signed one for the same address that no trusted authority vouches for.
struct Pki {
  fs::path dir;
  bool ok = false;
  explicit Pki(const std::string& name) {
    dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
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

}  // namespace https_server
