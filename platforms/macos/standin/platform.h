// The platform of the process: one record that holds every stand-in service, installed once
// by a program's entry or by each test. The front end reaches the platform only through it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "appkit.h"
#include "bundle.h"
#include "events.h"
#include "foundation.h"
#include "imk.h"
#include "inputsource.h"
#include "notifications.h"
#include "runloop.h"
#include "syslog.h"
#include "url.h"
#include "views.h"

namespace plat {

struct Platform {
  // Virtual: time moves when the test advances it, the save queue runs when drained, the log
  // is captured and not printed. Real: a waiting main loop and a worker thread for saves.
  explicit Platform(MainLoop::Kind kind);

  MainLoop main;
  SerialQueue save_queue;
  std::thread::id main_thread;

  NotificationCenter default_center;
  NotificationCenter workspace_center;
  NotificationCenter distributed_center;
  EventMonitors monitors;

  Bundle bundle;
  Folders folders;
  UserDefaults defaults;
  SystemLog log;

  Pasteboard pasteboard;
  ScriptedUi ui;
  Workspace workspace;
  std::vector<Screen> screens;             // in the system's order; the first is the primary screen
  std::optional<std::size_t> main_screen;  // index of the screen with the key window
  std::vector<WindowInfo> windows;
  // This process's own windows, front to back, and the number the next one gets.
  std::vector<std::weak_ptr<Window>> app_windows;
  std::int64_t next_window_number = 1;
  bool offers_window_image = true;  // tests: the system lacks the window-image capture
  bool application_active = false;  // this process is the active application
  TextInputSources input_sources;
  UrlLoader url;

  // The process's environment variables; a virtual platform starts with none.
  std::map<std::string, std::string> environment;

  // Offset of local time from UTC in seconds; none: the system's time zone.
  std::optional<long> utc_offset;

  // Controller classes by name, as the bundle's Info.plist names them.
  std::map<std::string, ControllerFactory> controller_classes;
  bool refuse_servers = false;  // tests: the connection cannot be registered
};

// Installs `p` for the process (replacing and destroying the previous one) and returns it.
Platform& install(std::unique_ptr<Platform> p);
// The installed platform; a call before `install` is a programming error.
Platform& platform();
bool is_main_thread();
// The screen with the key window (`Platform::main_screen`); null when none is known.
const Screen* main_screen();

// Info.plist key naming the controller class that the server instantiates.
inline constexpr const char* kControllerClassKey = "InputMethodServerControllerClass";

// The input-method server for a connection, or null when the connection cannot be registered
// (an empty name, or a platform that refuses). Controllers come from the class the bundle names.
std::unique_ptr<Server> create_server(const std::string& connection_name,
                                      const std::string& bundle_id);

// Runs the application loop; returns its exit status. A virtual platform runs what is due
// and returns, so that tests drive time themselves.
int application_main(int argc, char** argv);

// The local calendar day of `unix_seconds` as "yyyy-MM-dd" (Gregorian, ASCII digits).
std::string local_day_text(double unix_seconds);

// Writes one formatted line to the system log.
template <class... A>
void log(std::string_view fmt, A&&... args) {
  platform().log.write(format(fmt, std::forward<A>(args)...));
}

}  // namespace plat
