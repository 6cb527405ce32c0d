// The front end's process-wide state in one record, so that tests start every case from a
// fresh one (`reset_front_state`) instead of inheriting what an earlier case left behind.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "VLCaptureState.h"
#include "VLInkMetrics.h"
#include "VLKeyState.h"
#include "VorlenEngine.h"
#include "cache.h"
#include "platform.h"
#include "vorlen_ime.h"

class VorlenUpdateChecker;
class VorlenSettingsWindow;
class VorlenController;

// userdata.json as last read, and its modification date then (none: missing or not read).
struct UserDataTextCache {
  std::optional<std::string> text;
  std::optional<std::filesystem::file_time_type> date;
};

struct VorlenPanelWindow;
struct VorlenCandWindow;

struct FrontState {
  // Secure input, the last key, the pending Shift press, the converted punctuation. First, so
  // that it outlives the server's controllers, which cancel a pending Shift tap as they go.
  VLKeyState keys;

  // Process entry: the input-method server, kept for the life of the process.
  std::unique_ptr<plat::Server> server;

  // Trace log: the path, settled once on the first line (none: tracing is off), and the lock
  // that makes each line's size check, cut and append one critical section.
  plat::Once trace_setup;
  std::optional<std::filesystem::path> trace_path;
  std::mutex trace_mutex;

  // Ink measurement: metrics by font, text and size (key "<PostScript name>|<text>|<size>").
  plat::Cache<VLInkMetrics> ink_cache{256};
  // Calibration: the bias by face and row height (key "<PostScript name>|<row height>"), the
  // keys with a probe pending or done, and the window-image capture, looked up once (null:
  // the system does not offer it).
  plat::Cache<float> calibration_cache{32};
  std::set<std::string> probed_keys;
  plat::Once window_image_lookup;
  plat::WindowImageFunction window_image = nullptr;

  // UI state: the active session's settings as the status panel and the key handling show them.
  struct UiState {
    int mode = VORLEN_IME_MODE_CHINESE;
    int scheme = VORLEN_IME_SCHEME_PINYIN;  // pinyin or wubi86
    bool scheme_locked = false;
    bool full_width = false;
    bool cn_punct = false;
    bool correct = true;  // pronunciation annotation
  } ui;
  // Wall-clock seconds of the last input or panel showing: the idle fade counts from here.
  double last_input_at = 0;

  // The status panel, created on first use.
  std::shared_ptr<VorlenPanelWindow> panel;

  // User data loading: the cache of the loader that fills engine handles.
  UserDataTextCache user_data_cache;
  // The cache of the settings re-read at every activation.
  UserDataTextCache toggles_cache;

  // Version check: the one checker of the process, with its own engine handle.
  plat::Once update_checker_once;
  std::shared_ptr<VorlenUpdateChecker> update_checker;

  // Settings window: the window controller and its engine handle (null when it could not be
  // created), each made once.
  plat::Once settings_window_once;
  std::shared_ptr<VorlenSettingsWindow> settings_window;
  plat::Once scratch_handle_once;
  VorlenImePtr scratch_handle;
  // The candidate window, created on first use.
  std::shared_ptr<VorlenCandWindow> cand_window;

  // Sessions: the controller whose session is active (none between a deactivation and the
  // next activation) and the one activated last.
  std::weak_ptr<VorlenController> active;
  std::weak_ptr<VorlenController> last_active;
  // The observers installed at the first activation of the process.
  bool session_observers_installed = false;
  // The annotation font was registered for the process (or was already available).
  bool font_registered = false;

  // Candidate list reads since the last refresh trace: microseconds spent and their number.
  std::uint64_t cand_list_us = 0;
  std::uint64_t cand_list_n = 0;
  // The document's font was traced once for the process.
  bool document_font_traced = false;
  // The text the strip shows and acts on, and the recent commits.
  VLCapturedText captured;
};

FrontState& front_state();
void reset_front_state();
