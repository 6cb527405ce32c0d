// GET requests to the version service over the platform's HTTPS loader, which verifies
// certificates and refuses anything but https.
#include "VLHttp.h"

#include <memory>

#include "platform.h"
#include "utf8.h"
#include "vorlen_ime.h"

namespace {

constexpr double kTimeoutSeconds = 12;
// Used by VorlenPublishedVersion to reject a version string longer than 32 characters.
constexpr std::size_t kMaxVersionChars = 32;
constexpr int kMaxVersionNumbers = 4;

std::string or_empty(const std::optional<std::string>& s) {
  return s ? *s : std::string();
}

}  // namespace

// Exactly one of `text` and `message` ends up set, and the checks run in order, so a transport
// error outranks the status. For example, a 404 with a body gives "HTTP status 404". A body the
// loader cut off reports the limit, while an oversized body that arrived whole reports its size.
void VLSettle(const std::optional<std::string>& data, const std::optional<plat::UrlError>& error,
              long status, std::optional<std::string>& text, std::optional<std::string>& message) {
  text.reset();
  message.reset();
  if (error && error->code == plat::url_error::kDataLengthExceedsMaximum) {
    message = plat::format("response too large (more than %lu bytes)", kVorlenMaxReplyBytes);
  } else if (error) {
    message = plat::format("%@ (NSURLError %ld)", error->description, error->code);
  } else if (status < 200 || status > 299) {
    message = plat::format("HTTP status %ld", status);
  } else if (!data || data->empty()) {
    message = "empty response body";
  } else if (data->size() > kVorlenMaxReplyBytes) {
    message = plat::format("response too large (%lu bytes)", data->size());
  } else if (!utf8::is_valid(*data)) {
    message = "response is not utf-8";
  } else {
    text = *data;
  }
}

std::string VorlenPublishedVersion(const std::string& reply) {
  const char* found = vorlen_published_version(reply.c_str());
  const std::string version = found ? found : "";
  // A null result from vorlen_published_version becomes empty here and is rejected.
  if (version.empty() || version.size() > kMaxVersionChars) return "";
  // Accepts only digits separated by single dots, starting and ending with a digit, with at most 4
  // numbers. "1.2.3" passes, while "1..2", ".1", "1.2." and "1.2.3.4.5" (whose fifth number raises
  // the count to 5) give "".
  int numbers = 1;
  bool digit_before = false;
  for (const char ch : version) {
    if (ch == '.') {
      if (!digit_before || ++numbers > kMaxVersionNumbers) return "";
      digit_before = false;
    } else if (ch >= '0' && ch <= '9') {
      digit_before = true;
    } else {
      return "";
    }
  }
  return digit_before ? version : "";
}

void VorlenGetTo(const std::optional<std::string>& base, const std::optional<std::string>& path,
                 VorlenGetCompletion completion) {
  plat::UrlRequest request;
  // A missing base or path counts as empty, so the URL is then just the other part.
  request.url = or_empty(base) + or_empty(path);
  request.headers = {{"Accept", "application/json"}};
  request.request_timeout = kTimeoutSeconds;
  request.resource_timeout = kTimeoutSeconds;
  // An oversized reply is cut off as it arrives rather than held in memory first.
  request.max_body = kVorlenMaxReplyBytes;
  plat::MainLoop* main = &plat::platform().main;
  auto done = std::make_shared<VorlenGetCompletion>(std::move(completion));
  plat::platform().url.get(std::move(request), [main, done](plat::UrlResponse response) {
    std::optional<std::string> data;
    // A body that came with an error is dropped, so VLSettle reports the error instead.
    if (!response.error) data = std::move(response.body);
    std::optional<std::string> text, message;
    VLSettle(data, response.error, response.status, text, message);
    // Whatever thread the loader answers on, the completion runs on the main loop with the settled
    // text or message.
    main->async(
        [done, text = std::move(text), message = std::move(message)] { (*done)(text, message); });
  });
}

void VorlenGetDownloadVersion(const char* path, VorlenGetCompletion completion) {
  const plat::Bundle& bundle = plat::platform().bundle;
  const std::string p = path ? path : "";
  // The primary base is tried first. On any failure the same path is requested once from the
  // fallback base, whose outcome goes to the completion unchanged. The primary's message is
  // discarded.
  VorlenGetTo(bundle.info_value(kVorlenVersionServiceBaseKey), p,
              [p, completion = std::move(completion)](std::optional<std::string> text,
                                                      std::optional<std::string>) {
                if (text) {
                  completion(std::move(text), std::nullopt);
                  return;
                }
                VorlenGetTo(
                    plat::platform().bundle.info_value(kVorlenVersionServiceFallbackBaseKey), p,
                    completion);
              });
}
