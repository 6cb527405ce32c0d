// HTTPS GET for the version check: headers, an idle (request) and a total (resource)
// timeout, a bound on the body's size. Certificates are always verified; a test may name
// the only authority it trusts. Errors carry the platform's URL error codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plat {

namespace url_error {
inline constexpr long kBadURL = -1000;
inline constexpr long kTimedOut = -1001;
inline constexpr long kUnsupportedURL = -1002;
inline constexpr long kCannotFindHost = -1003;
inline constexpr long kCannotConnectToHost = -1004;
inline constexpr long kNetworkConnectionLost = -1005;
inline constexpr long kDataLengthExceedsMaximum = -1103;
inline constexpr long kSecureConnectionFailed = -1200;
inline constexpr long kServerCertificateUntrusted = -1202;
inline constexpr long kUnknown = -1;
}  // namespace url_error

struct UrlRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  double request_timeout = 60;          // seconds without progress
  double resource_timeout = 7 * 86400;  // seconds for the whole transfer
  std::size_t max_body = 16u << 20;     // a larger body fails with kDataLengthExceedsMaximum
};

struct UrlError {
  long code = url_error::kUnknown;
  std::string description;
};

struct UrlResponse {
  long status = 0;  // HTTP status; 0 when no response arrived
  std::string body;
  std::optional<UrlError> error;
};

struct UrlLoader {
  std::optional<std::filesystem::path> trusted_ca;  // tests only: the one authority trusted
  // Tests of the front end: answers every `get` at once on the calling thread, without a
  // network, and the requests are kept in `answered` to be checked.
  std::function<UrlResponse(const UrlRequest&)> responder;
  std::vector<UrlRequest> answered;

  // Blocking fetch on the calling thread. Only https URLs are fetched.
  UrlResponse fetch(const UrlRequest& request) const;
  // Fetches on a loading thread of its own and calls `done` there.
  void get(UrlRequest request, std::function<void(UrlResponse)> done);

  UrlLoader() = default;
  UrlLoader(const UrlLoader&) = delete;
  UrlLoader& operator=(const UrlLoader&) = delete;
  ~UrlLoader();  // waits for transfers in flight, each bounded by its timeouts

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace plat
