// The small HTTPS GET client of the version check: one request per call, the reply turned into
// a text or a message off the main thread, the answer delivered on the main queue. The service
// addresses are bundle keys set at build time, so no address is built into the code.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "url.h"

// Bundle keys: the version service's base URLs on its primary and fallback hosts (scheme, host
// and the service's own path prefix "/api/vorlen/v1"), and the download page opened from the
// About tab.
inline constexpr const char* kVorlenVersionServiceBaseKey = "VorlenVersionServiceBase";
inline constexpr const char* kVorlenVersionServiceFallbackBaseKey =
    "VorlenVersionServiceFallbackBase";
inline constexpr const char* kVorlenDownloadPageURLKey = "VorlenDownloadPageURL";

// The request path appended to a base.
inline constexpr const char* kVorlenVersionPath = "/ime-version?platform=macos";

// A body bigger than this is refused as a reply, with its length in the message.
inline constexpr std::size_t kVorlenMaxReplyBytes = 262144;

// Exactly one of the two is set: the reply text, or the message saying why there is none.
using VorlenGetCompletion =
    std::function<void(std::optional<std::string> text, std::optional<std::string> message)>;

// Turns a finished request into a text or a message: the error first (a body refused while it
// arrived for passing 262144 bytes included), then an HTTP status outside 200-299 (an error
// page or a captive portal is no reply), an empty body, a body of more than 262144 bytes, a
// body that is not UTF-8.
void VLSettle(const std::optional<std::string>& data, const std::optional<plat::UrlError>& error,
              long status, std::optional<std::string>& text, std::optional<std::string>& message);

// The version published in a reply (the engine reads it out), accepted only as 1 to 4
// dot-separated decimal numbers of at most 32 characters in all; the empty text for anything
// else, which counts as no version.
std::string VorlenPublishedVersion(const std::string& reply);

// One GET of base + path (a missing part counts as empty), "Accept: application/json", 12 s,
// the body bounded to 262144 bytes while it arrives. The completion runs later on the main
// queue.
void VorlenGetTo(const std::optional<std::string>& base, const std::optional<std::string>& path,
                 VorlenGetCompletion completion);

// The GET on the primary base; when that yields no text, once more on the fallback base, whose
// answer (text or message) is passed on. NULL path counts as empty.
void VorlenGetDownloadVersion(const char* path, VorlenGetCompletion completion);
