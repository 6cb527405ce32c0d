// The update checker: its creation with the user data loaded, the once-a-day request, and the
// recording of its answer, which every session picks up through "VorlenUserDataChanged".
#include "VorlenUpdateChecker.h"

#include <cstdlib>

#include "VLHttp.h"
#include "VLTrace.h"
#include "VorlenEngine.h"
#include "VorlenPanelWindow.h"
#include "VorlenUserData.h"
#include "front_state.h"
#include "platform.h"

std::shared_ptr<VorlenUpdateChecker> VorlenUpdateChecker::shared() {
  FrontState& state = front_state();
  state.update_checker_once.call(
      [&] { state.update_checker = std::make_shared<VorlenUpdateChecker>(); });
  return state.update_checker;
}

VorlenImePtr VorlenUpdateChecker::newEngine() {
  const auto paths = VLDictionaryResources();
  return paths ? VLCreateEngine(*paths, std::nullopt) : nullptr;
}

VorlenUpdateChecker::VorlenUpdateChecker() : _ime(newEngine()) {
  if (_ime) VorlenLoadUserData(_ime.get());
}

VorlenUpdateChecker::~VorlenUpdateChecker() = default;

void VorlenUpdateChecker::checkForNewVersionIfDue() {
  auto checker = shared();
  if (!checker || !checker->_ime) return;
  // The About tab's check or a session may have changed the stored state since: the badge
  // shows what the file holds now.
  VorlenLoadUserData(checker->ime());
  // "2026-12-16|1": the day of the last check and whether a newer version is known.
  const std::string state = vorlen_ime_update_state(checker->ime());
  const auto bar = state.find('|');
  const std::string checked_on = state.substr(0, bar);
  const bool flagged = bar != std::string::npos && std::atoi(state.c_str() + bar + 1) != 0;
  VorlenPanelWindow::sharedPanel()->setUpdateAvailable(flagged);

  plat::Platform& p = plat::platform();
  const std::string today = plat::local_day_text(p.main.wall_seconds());
  if (checked_on == today) return;
  VorlenGetDownloadVersion(
      kVorlenVersionPath,
      [checker, today](std::optional<std::string> text, std::optional<std::string> message) {
        checker->finishCheck(today, text, message);
      });
}

void VorlenUpdateChecker::finishCheck(const std::string& today,
                                      const std::optional<std::string>& text,
                                      const std::optional<std::string>& message) {
  // The sessions and the settings window may have saved since this handle last read the file.
  VorlenLoadUserData(ime());
  const std::string ours =
      plat::platform().bundle.info_value("CFBundleShortVersionString").value_or("");
  std::string published;
  std::string newer;
  if (text) {
    published = VorlenPublishedVersion(*text);
    if (!ours.empty() && vorlen_version_is_newer(published.c_str(), ours.c_str()))
      newer = published;
    vorlen_ime_clear_update_flag(ime());
  } else {
    plat::log("Vorlen: version check failed: %@", message.value_or(""));
  }
  // The day is recorded even when the fetch failed: the next attempt comes the next day.
  vorlen_ime_record_update_check(ime(), today.c_str(), newer.c_str());
  VLTrace("version check: day=%@ published=%@ ours=%@ newer=%d answered=%d", today, published, ours,
          newer.empty() ? 0 : 1, text ? 1 : 0);
  const auto folder = VorlenUserDataPath();
  vorlen_ime_save_user_merged(ime(), folder ? folder->c_str() : nullptr);
  plat::platform().default_center.post(VorlenUserDataChangedNotification);
  if (text) VorlenPanelWindow::sharedPanel()->setUpdateAvailable(!newer.empty());
  plat::log("Vorlen: version check for %@: published=%@ ours=%@ newer=%@", today, published, ours,
            newer.empty() ? std::string("none") : newer);
}
