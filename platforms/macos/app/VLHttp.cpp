// GET requests to the version service over the platform's HTTPS loader, which verifies
// certificates and refuses anything but https.
#include "VLHttp.h"

#include <memory>

#include "platform.h"
#include "utf8.h"

namespace {

constexpr double kTimeoutSeconds = 12;

std::string or_empty(const std::optional<std::string>& s) {
  return s ? *s : std::string();
}

}  // namespace

void VLSettle(const std::optional<std::string>& data, const std::optional<plat::UrlError>& error,
              std::optional<std::string>& text, std::optional<std::string>& message) {
  text.reset();
  message.reset();
  if (error) {
    message = plat::format("%@ (NSURLError %ld)", error->description, error->code);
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

void VorlenGetTo(const std::optional<std::string>& base, const std::optional<std::string>& path,
                 VorlenGetCompletion completion) {
  plat::UrlRequest request;
  request.url = or_empty(base) + or_empty(path);
  request.headers = {{"Accept", "application/json"}};
  request.request_timeout = kTimeoutSeconds;
  request.resource_timeout = kTimeoutSeconds;
  // The loader's own bound (16 MiB) stays above the reply limit, so that an oversized reply
  // still reaches VLSettle and is reported with its length.
  plat::MainLoop* main = &plat::platform().main;
  auto done = std::make_shared<VorlenGetCompletion>(std::move(completion));
  plat::platform().url.get(std::move(request), [main, done](plat::UrlResponse response) {
    std::optional<std::string> data;
    if (!response.error) data = std::move(response.body);
    std::optional<std::string> text, message;
    VLSettle(data, response.error, text, message);
    main->async(
        [done, text = std::move(text), message = std::move(message)] { (*done)(text, message); });
  });
}

void VorlenGetDownloadVersion(const char* path, VorlenGetCompletion completion) {
  const plat::Bundle& bundle = plat::platform().bundle;
  const std::string p = path ? path : "";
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
