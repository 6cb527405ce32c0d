// HTTPS GET on libcurl with verification on and bounded time and size.
#include "url.h"

#include <curl/curl.h>

#include <cmath>

namespace plat {

namespace {

struct Sink {
  std::string body;
  std::size_t max = 0;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * n;
  // The check comes before appending: with max 10 and 6 bytes held, a 5-byte chunk fails.
  // Returning 0 makes libcurl end the transfer with a write error.
  if (sink->body.size() + bytes > sink->max) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

UrlError map_error(CURLcode code, const char* detail) {
  // libcurl's own detail is used when the error buffer was filled, otherwise the generic text for
  // the code; only the certificate, TLS and unknown results show it.
  std::string d = detail && *detail ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {url_error::kTimedOut, "The request timed out."};
    case CURLE_COULDNT_CONNECT:
      return {url_error::kCannotConnectToHost, "Could not connect to the server."};
    case CURLE_COULDNT_RESOLVE_HOST:
      return {url_error::kCannotFindHost,
              "A server with the specified hostname could not be found."};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {url_error::kUnsupportedURL, "unsupported URL"};
    case CURLE_URL_MALFORMAT:
      return {url_error::kBadURL, "bad URL"};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {url_error::kServerCertificateUntrusted,
              "The certificate for this server is invalid. (" + d + ")"};
    case CURLE_SSL_CONNECT_ERROR:
      return {url_error::kSecureConnectionFailed,
              "A TLS error caused the secure connection to fail. (" + d + ")"};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return {url_error::kNetworkConnectionLost, "The network connection was lost."};
    default:
      return {url_error::kUnknown, d};
  }
}

long to_ms(double secs) {
  return secs <= 0 ? 1 : static_cast<long>(std::ceil(secs * 1000));
}

}  // namespace

UrlResponse UrlLoader::fetch(const UrlRequest& request) const {
  // A static local, so global initialisation happens once per process; if it failed, every fetch
  // reports `kUnknown`.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  UrlResponse response;
  CURL* curl = initialised ? curl_easy_init() : nullptr;
  if (!curl) {
    response.error = UrlError{url_error::kUnknown, "cannot start a transfer"};
    return response;
  }
  Sink sink;
  sink.max = request.max_body;
  char detail[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Only HTTPS, also after a redirect, so a reply can never arrive in clear text.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (trusted_ca) curl_easy_setopt(curl, CURLOPT_CAINFO, trusted_ca->c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Keeps libcurl from using signals for its timeouts, since `get` runs `fetch` on threads other
  // than the main one.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, to_ms(request.request_timeout));
  // The request timeout is the longest stall: less than one byte a second for that long.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // At least 1 second, so a `request_timeout` of 0.2 still allows a stall of up to 1 second.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(std::ceil(request.request_timeout))));
  // With the defaults, min(604,800,000 ms, 60,000 × 100,000 ms) gives 604,800,000 ms, the resource
  // timeout.
  curl_easy_setopt(
      curl, CURLOPT_TIMEOUT_MS,
      std::min(to_ms(request.resource_timeout), to_ms(request.request_timeout) * 100000));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

  CURLcode code = curl_easy_perform(curl);
  // Read on failure too; it stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  // Checked before `code`, because stopping in `on_data` also makes `curl_easy_perform` fail.
  if (sink.too_large) {
    response.error = UrlError{url_error::kDataLengthExceedsMaximum,
                              "The response exceeds the maximum allowed size."};
  } else if (code != CURLE_OK) {
    response.error = map_error(code, detail);
  } else {
    response.body = std::move(sink.body);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

void UrlLoader::get(UrlRequest request, std::function<void(UrlResponse)> done) {
  // The scripted path answers on the calling thread and starts no thread.
  if (responder) {
    answered.push_back(request);
    UrlResponse response = responder(request);
    // The bound on the body holds for scripted replies as it does on the wire.
    if (!response.error && response.body.size() > request.max_body) {
      response.error = UrlError{url_error::kDataLengthExceedsMaximum,
                                "The response exceeds the maximum allowed size."};
      response.body.clear();
    }
    done(std::move(response));
    return;
  }
  std::lock_guard lock(mutex_);
  // One thread per request, joined only by the destructor; `done` runs on that thread.
  threads_.emplace_back(
      [this, request = std::move(request), done = std::move(done)] { done(fetch(request)); });
}

UrlLoader::~UrlLoader() {
  // The threads are swapped out under the lock and joined without it, so a callback that takes
  // `mutex_` through `get` does not block the join.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

}  // namespace plat
