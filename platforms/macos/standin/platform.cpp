// Installing the platform, the input-method server and the application loop.
#include "platform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// Read only by the constructor, to copy the process environment into `environment` for a real
// platform.
extern char** environ;

namespace plat {

namespace {
// A function-local static holder, so it exists on first use whatever the order of static
// initialisation; `install` and `platform` both go through it.
std::unique_ptr<Platform>& installed() {
  static std::unique_ptr<Platform> p;
  return p;
}
}  // namespace

Platform::Platform(MainLoop::Kind kind)
    : main(kind),
      save_queue(kind == MainLoop::Kind::Real),
      main_thread(std::this_thread::get_id()) {
  // A virtual platform returns here, so `environment` stays empty and log lines are kept in memory
  // and not printed.
  if (kind == MainLoop::Kind::Virtual) {
    log.to_stderr = false;
    log.capture = true;
    return;
  }
  // Each entry is split at its first '=', so "A=b=c" gives key "A" and value "b=c"; an entry
  // without '=' is skipped, and `emplace` keeps the first of two equal keys.
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string_view::npos)
      environment.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
}

Platform& install(std::unique_ptr<Platform> p) {
  if (!p) std::abort();
  // Assigning destroys the previous platform, so references that earlier `platform()` calls
  // returned refer to a destroyed object.
  installed() = std::move(p);
  return *installed();
}

Platform& platform() {
  if (!installed()) std::abort();
  return *installed();
}

const Screen* main_screen() {
  const Platform& p = platform();
  // The index is checked against `screens`, so an index past the end gives null rather than a bad
  // reference.
  return p.main_screen && *p.main_screen < p.screens.size() ? &p.screens[*p.main_screen] : nullptr;
}

bool is_main_thread() {
  return std::this_thread::get_id() == platform().main_thread;
}

std::unique_ptr<Server> create_server(const std::string& connection_name,
                                      const std::string& bundle_id) {
  Platform& p = platform();
  // Returns null for a platform that refuses or for an empty connection name or bundle identifier.
  if (p.refuse_servers || connection_name.empty() || bundle_id.empty()) return nullptr;
  auto server = std::make_unique<Server>();
  server->connection_name = connection_name;
  server->bundle_id = bundle_id;
  // `factory` stays empty when the bundle names no class or names one that is not in
  // `controller_classes`.
  if (auto cls = p.bundle.info_value(kControllerClassKey)) {
    auto it = p.controller_classes.find(*cls);
    if (it != p.controller_classes.end()) server->factory = it->second;
  }
  return server;
}

std::string local_day_text(double unix_seconds) {
  const auto& offset = platform().utc_offset;
  // `floor` rounds toward the earlier second, so -0.5 becomes -1 rather than 0.
  auto t = static_cast<std::time_t>(std::floor(unix_seconds));
  std::tm tm{};
  // With an offset, the time is shifted and read as UTC, so the system's time zone is ignored;
  // 23:30 UTC with an offset of 3600 falls on the next day.
  if (offset) {
    t += static_cast<std::time_t>(*offset);
    gmtime_r(&t, &tm);
  } else {
    localtime_r(&t, &tm);
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

int application_main(int, char**) {
  Platform& p = platform();
  // A virtual loop runs only what is due at its current time and returns.
  if (p.main.kind == MainLoop::Kind::Virtual)
    p.main.run_due();
  else
    p.main.run();
  return 0;
}

}  // namespace plat
