// The settings window, its layout helpers, the About tab with the manual version check, and the
// Options tab with the word packs of the bundle's manifest.
#include "VorlenSettingsWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "VLHttp.h"
#include "VorlenEngine.h"
#include "VorlenPanelWindow.h"
#include "VorlenUserData.h"
#include "front_state.h"
#include "json.h"
#include "platform.h"
#include "utf8.h"

namespace {

// The size of each tab's content view; 536 matches the width of the tab view made in buildWindow,
// and the layouts start their y runs below this top edge (at 502 on About, 496 on Options).
constexpr double kTabWidth = 536;
constexpr double kTabHeight = 532;
// Tab content grows and shrinks with the window in both directions.
constexpr unsigned kFollowsWindow = plat::autoresize::kWidth | plat::autoresize::kHeight;
// At most 16 packs get a switch, which is 8 rows of two in the grid.
constexpr std::size_t kMaxPackSwitches = 16;
// One grid row; each pack checkbox is 22 high, leaving 2 between rows.
constexpr double kPackRowHeight = 24;
constexpr double kPackGridLeft = 20;
// The bottom of the Options tab's 20-high status field; packGrid keeps 2 above its top, ending the
// grid at 82.
constexpr double kOptionsStatusY = 60;
// How many bytes of an unparsable version reply go to the log.
constexpr std::size_t kLoggedBody = 200;

// At most the first `limit` bytes of a text, cut at a character boundary: the log shows how a
// reply starts, not a whole page of whatever the server sent.
std::string utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  while (end > 0 && !utf8::is_boundary(text, end)) --end;
  return std::string(text.substr(0, end));
}

std::shared_ptr<plat::View> make_tab_view() {
  auto v = plat::View::make(plat::Rect{{0, 0}, {kTabWidth, kTabHeight}});
  v->autoresizing = kFollowsWindow;
  return v;
}

// An entry of the pack manifest; one without an id keeps its place in the grid, empty.
struct ManifestEntry {
  std::string id;
  std::string title;
};

// The entries of packs/manifest.json in order, an entry without a non-empty text "id" as an
// empty one; none when the file is missing, unreadable or not an array.
std::optional<std::vector<ManifestEntry>> read_manifest() {
  // Any of these gives nullopt rather than a partial list: a missing resource, a file that fails
  // to open, a first value that is not an array, or a read that fails anywhere.
  const auto path = plat::platform().bundle.path_for_resource("packs/manifest", "json");
  if (!path) return std::nullopt;
  auto opened = json::Reader::open(path->string());
  if (!opened) return std::nullopt;
  json::Reader& reader = **opened;
  if (reader.peek() != json::Kind::Array) return std::nullopt;
  std::vector<ManifestEntry> entries;
  const bool read = reader.read_array([&](std::size_t) {
    // The entry is added before its value is looked at, so a non-object element still takes one
    // slot, empty, and later entries keep their grid positions.
    ManifestEntry& entry = entries.emplace_back();
    if (reader.peek() != json::Kind::Object) return reader.skip();
    return reader.read_object([&](std::string_view key) {
      // Only "id" and "title" are kept; other keys, and these two with a non-string value, are
      // skipped, leaving the field empty.
      std::string* field = key == "id" ? &entry.id : key == "title" ? &entry.title : nullptr;
      if (!field || reader.peek() != json::Kind::String) return reader.skip();
      return reader.read_string(*field);
    });
  });
  // A failure of finish discards every entry read so far, just like a failed array read.
  if (!read || !reader.finish()) return std::nullopt;
  return entries;
}

// The enabled pack ids of a "[\"law\",\"it\"]" text; none enabled when it is not an array.
std::vector<std::string> read_pack_ids(const char* packs_json) {
  std::vector<std::string> ids;
  // Null text, as optionsTab passes when there is no handle, means no pack is enabled.
  if (!packs_json) return ids;
  json::Reader reader(packs_json);
  if (!reader.read_array([&](std::size_t) {
        // Non-string elements are skipped without adding an id, so ["law",3,"it"] gives law and
        // it.
        if (reader.peek() != json::Kind::String) return reader.skip();
        return reader.read_string(ids.emplace_back());
      }))
    ids.clear();
  return ids;
}

constexpr std::uint32_t kDefaultAutoHideSeconds = 10;
constexpr std::uint32_t kMaxAutoHideSeconds = 86'400;

// The auto-hide field's seconds: the default for an empty field, else a whole number from 0 to
// a day written in decimal digits; none for anything else (a sign, a fraction, letters, more
// than a day), which would otherwise wrap or cut to a delay the user never asked for.
std::optional<std::uint32_t> auto_hide_seconds(std::string_view trimmed) {
  if (trimmed.empty()) return kDefaultAutoHideSeconds;
  std::uint32_t value = 0;
  for (const char ch : trimmed) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + std::uint32_t(ch - '0');
    // The check runs after every digit, so value is at most 86400 before the next multiply and
    // 86400*10+9 cannot overflow 32 bits; "86401" fails at its fifth digit, and "0000090" gives
    // 90.
    if (value > kMaxAutoHideSeconds) return std::nullopt;
  }
  return value;
}

}  // namespace

// ---- The window --------------------------------------------------------------------------------

std::shared_ptr<VorlenSettingsWindow> VorlenSettingsWindow::shared() {
  FrontState& state = front_state();
  // init runs only after make_shared because building the tabs calls shared_from_this (in target
  // and aboutTab), which needs the object already owned by a shared_ptr.
  state.settings_window_once.call([&] {
    auto window = std::make_shared<VorlenSettingsWindow>();
    window->init();
    state.settings_window = window;
  });
  return state.settings_window;
}

ImeHandle* VorlenSettingsWindow::scratchHandle() {
  FrontState& state = front_state();
  state.scratch_handle_once.call([&] {
    const auto paths = VLDictionaryResources();
    // Without the bundle's dictionary resources no engine is made and the handle stays null;
    // optionsTab, saveOptions and the version check each test for null.
    if (!paths) return;
    // The engine starts with the packs the user has enabled; VorlenLoadUserData then reads the
    // stored user data into it, which is where optionsTab takes its current values from.
    state.scratch_handle = VLCreateEngine(*paths, VorlenEnabledPacksJSON());
    if (state.scratch_handle) VorlenLoadUserData(state.scratch_handle.get());
  });
  return state.scratch_handle.get();
}

void VorlenSettingsWindow::showSettings() {
  VorlenPanelWindow::sharedPanel()->hidePanel();
  auto self = shared();
  // Each showing rebuilds every tab from the handle's state now, rather than keeping the controls
  // of the previous showing; refreshAll then fills the lexicon view.
  self->rebuildTabs();
  self->refreshAll();
  plat::log("Vorlen: showSettings controller=%p window=%p", static_cast<const void*>(self.get()),
            static_cast<const void*>(self->_win.get()));
  plat::Platform& p = plat::platform();
  if (!p.application_active) p.application_active = true;
  self->_win->order_front();
  self->_win->is_key = true;
}

void VorlenSettingsWindow::init() {
  buildWindow();
}

void VorlenSettingsWindow::buildWindow() {
  const plat::Size size{560, 618};
  plat::Point origin{0, 0};
  // Centres the 560 by 618 window in the first screen's visible frame: for a frame at (0, 25) of
  // 1440 by 875 the origin is (440, 153.5); with no screen listed it stays at (0, 0).
  if (const auto& screens = plat::platform().screens; !screens.empty()) {
    const plat::Rect f = screens.front().visible_frame;
    origin = {f.min_x() + (f.size.width - size.width) / 2,
              f.min_y() + (f.size.height - size.height) / 2};
  }
  using namespace plat::window_style;
  _win = plat::Window::make(plat::Rect{origin, size}, kTitled | kClosable | kMiniaturizable);
  _win->title = "Selmaru输入法 设置";
  // The tab view is inset 12 on each side of the 560-wide window (12 + 536 + 12) and resizes with
  // it.
  _tabs = plat::View::make(plat::Rect{{12, 12}, {536, 568}}, plat::ViewKind::TabView);
  _tabs->autoresizing = kFollowsWindow;
  _win->content_view()->add_subview(_tabs);
  _tabs->add_tab(aboutTab());
  _tabs->add_tab(optionsTab());
  _tabs->add_tab(lexiconTab());
}

void VorlenSettingsWindow::rebuildTabs() {
  // The selection is remembered by identifier ("about", "options", ...) rather than by index, then
  // selected again once the fresh tabs are in place; with no valid selection the identifier stays
  // empty.
  std::string selected;
  if (_tabs->selected_tab < _tabs->tabs.size())
    selected = _tabs->tabs[_tabs->selected_tab].identifier;
  // Removing the tabs drops the old controls; optionsTab then replaces the member pointers to the
  // Options controls.
  _tabs->remove_all_tabs();
  _tabs->add_tab(aboutTab());
  _tabs->add_tab(optionsTab());
  _tabs->add_tab(lexiconTab());
  _tabs->select_tab(selected);
}

void VorlenSettingsWindow::refreshAll() {
  refreshLexicon();
}

std::optional<std::string> VorlenSettingsWindow::saveUserData(ImeHandle* handle) {
  const auto folder = VorlenUserDataPath();
  if (!folder) return "保存失败：找不到用户数据文件夹";
  // A negative result from the merged save counts as a failed write, and the message names the
  // folder.
  if (vorlen_ime_save_user_merged(handle, folder->c_str()) < 0)
    return plat::format("保存失败：无法写入 %@", *folder);
  return std::nullopt;
}

void VorlenSettingsWindow::notifySessionsUserDataChanged() {
  plat::platform().default_center.post(VorlenUserDataChangedNotification);
}

std::function<void(plat::View&)> VorlenSettingsWindow::target(
    void (VorlenSettingsWindow::*method)()) {
  // The returned action calls the member function with no arguments, ignoring the sender view.
  return plat::weakly(shared_from_this(),
                      [method](VorlenSettingsWindow& self, plat::View&) { (self.*method)(); });
}

// ---- Layout --------------------------------------------------------------------------------

std::shared_ptr<plat::View> VorlenSettingsWindow::labelInto(plat::View& tab, double& y,
                                                            const std::string& text) {
  // A bold 12-point label 20 high with its bottom at y; y then moves down 24, so from y = 502 the
  // next label sits at 478.
  auto label = fieldAt(20, y, 496, text);
  label->font = plat::bold_system_font(12);
  tab.add_subview(label);
  y -= 24;
  return label;
}

std::shared_ptr<plat::View> VorlenSettingsWindow::paragraphInto(plat::View& tab, double& y,
                                                                const std::string& text) {
  // The text view hangs below y, from y - 150 up to y, and y moves down 158, leaving 8 before what
  // follows.
  auto para = plat::View::make(plat::Rect{{20, y - 150}, {496, 150}}, plat::ViewKind::TextView);
  para->text = text;
  para->editable = false;
  para->draws_background = false;
  // With no newline, find returns npos and the whole text is measured as the first line.
  const std::string first_line = text.substr(0, text.find('\n'));
  const double line_height = plat::text_size(first_line, plat::system_font(13)).height;
  // Line spacing is half the 13-point line height; a zero height leaves the spacing as it was.
  if (line_height > 0) para->line_spacing = line_height / 2;
  tab.add_subview(para);
  y -= 158;
  return para;
}

std::shared_ptr<plat::View> VorlenSettingsWindow::fieldAt(double x, double y, double width,
                                                          const std::string& text) {
  // A read-only, borderless, transparent 20-high field used as a label; unlike labelInto, the
  // caller adds it to a view itself.
  auto field = plat::View::make(plat::Rect{{x, y}, {width, 20}}, plat::ViewKind::TextField);
  field->text = text;
  field->editable = false;
  field->bordered = false;
  field->draws_background = false;
  return field;
}

std::shared_ptr<plat::View> VorlenSettingsWindow::button(const std::string& title, plat::View& into,
                                                         double x, double y,
                                                         std::function<void(plat::View&)> action) {
  auto b = plat::View::make(plat::Rect{{x, y}, {90, 28}}, plat::ViewKind::Button);
  b->text = title;
  b->action = std::move(action);
  b->autoresizing = plat::autoresize::kMinXMargin;
  into.add_subview(b);
  return b;
}

// ---- About ---------------------------------------------------------------------------------

std::string VorlenSettingsWindow::bundleVersion() {
  const auto v = plat::platform().bundle.info_value("CFBundleShortVersionString");
  return v && !v->empty() ? *v : "?";
}

std::string VorlenSettingsWindow::fontVersion() {
  const plat::Bundle& bundle = plat::platform().bundle;
  std::optional<std::filesystem::path> font;
  // The names are tried in this order and the first .ttf found is used.
  for (const char* name : {"Selmaru", "font", "Selmaru-Pinyin-Kai-Simplified"})
    if ((font = bundle.path_for_resource(name, "ttf"))) break;
  if (!font) return "未找到字库";
  const char* version = vorlen_ime_font_version(font->c_str());
  return version ? version : "无法读取";
}

std::string VorlenSettingsWindow::fontVersionDisplay(const std::string& version) {
  // Only a truly empty text gives the "unknown" text; whitespace alone trims to "" and comes back
  // as "".
  if (version.empty()) return "未知";
  const std::string trimmed(utf8::trim(version));
  std::size_t digits = 0;
  // Counts the digits at the end of the trimmed text: "Version 1.240315" ends in six, stopped by
  // the dot, and shows as 24.03.15; "1.2403150" has seven and "v12" two, and both come back
  // unchanged.
  while (digits < trimmed.size() &&
         std::isdigit(static_cast<unsigned char>(trimmed[trimmed.size() - 1 - digits])))
    ++digits;
  if (digits != 6) return trimmed;
  const std::string six = trimmed.substr(trimmed.size() - 6);
  return plat::format("%@.%@.%@", six.substr(0, 2), six.substr(2, 2), six.substr(4, 2));
}

plat::TabItem VorlenSettingsWindow::aboutTab() {
  auto tab = make_tab_view();
  // Traced: the title and font labels sit at 502 and 478, the privacy heading at 442 after the 12
  // gap, its paragraph from 268 to 418, and the button's bottom at 226, 22 below y = 248.
  double y = 502;
  labelInto(*tab, y, plat::format("Selmaru输入法 %@", bundleVersion()));
  labelInto(*tab, y, plat::format("字库版本：%@", fontVersionDisplay(fontVersion())));
  y -= 12;
  labelInto(*tab, y, "隐私说明");
  paragraphInto(*tab, y,
                "本输入法不收集、不上传您的任何输入内容。\n"
                "唯一的联网请求是检查是否有新版本（每天一次，或点击「检查新版本」时），"
                "不会发送任何您输入过的文字内容\n或您电脑中与本软件无关的数据。\n"
                "「用户词库」与调频数据仅保存在本机，卸载时一并删除。");
  y -= 12;
  auto check =
      button("检查新版本", *tab, 20, y - 22,
             plat::weakly(shared_from_this(), [](VorlenSettingsWindow& self, plat::View& sender) {
               self.checkForNewVersion(sender);
             }));
  check->frame.size.width = 140;
  return {"about", "关于", tab};
}

void VorlenSettingsWindow::checkForNewVersion(plat::View& sender) {
  sender.enabled = false;
  sender.text = "检查中…";
  sender.set_needs_display();
  // The callback keeps the button alive through this pointer and does not capture the window; the
  // rest of what it uses is static.
  auto button = sender.shared_from_this();
  VorlenGetDownloadVersion(kVorlenVersionPath, [button](std::optional<std::string> text,
                                                        std::optional<std::string> message) {
    // The button is restored first, on every outcome, before any alert runs.
    button->enabled = true;
    button->text = "检查新版本";
    button->set_needs_display();
    plat::Platform& p = plat::platform();
    if (!text) {
      const std::string why = message.value_or("");
      plat::log("Vorlen: version check failed: %@", why);
      // An empty or absent failure message falls back to a generic network text.
      p.ui.run_alert({"无法连接版本服务", why.empty() ? "请检查网络后重试。" : why, {"关闭"}});
      return;
    }
    const std::string published = VorlenPublishedVersion(*text);
    // A reply with no version in it logs its first 200 bytes and returns before any stored state
    // is touched.
    if (published.empty()) {
      plat::log("Vorlen: version check got no version; body: %@", utf8_prefix(*text, kLoggedBody));
      p.ui.run_alert({"无法解析服务端的版本信息。", "", {"关闭"}});
      return;
    }
    const std::string ours = bundleVersion();
    const bool newer = vorlen_version_is_newer(published.c_str(), ours.c_str());
    plat::log("Vorlen: version check: published=%@ ours=%@ newer=%d", published, ours, newer);
    // The user has seen the answer: the stored finding goes, as does the badge. The sessions
    // reload, so that their next save does not write the finding back.
    if (ImeHandle* h = scratchHandle()) {
      // Reloading first picks up what the sessions and the update checker have saved, so the save
      // below carries their data along with the cleared flag.
      VorlenLoadUserData(h);
      vorlen_ime_clear_update_flag(h);
      // Sessions are told to reload only when saveUserData reports no failure.
      if (!saveUserData(h)) notifySessionsUserDataChanged();
    }
    // The badge goes off even when there is no handle and nothing was stored.
    VorlenPanelWindow::sharedPanel()->setUpdateAvailable(false);
    if (newer) {
      const int answer =
          p.ui.run_alert({plat::format("发现新版本 %@", published),
                          plat::format("当前安装的是 %@。\n\n本设置不直接下载或安装更新。", ours),
                          {"打开下载页", "关闭"}});
      const auto page = p.bundle.info_value(kVorlenDownloadPageURLKey);
      // Answer 0 is the first button, the one that opens the download page, and it opens only when
      // the bundle's Info has the page key.
      if (answer == 0 && page) p.workspace.open_url(*page);
    } else {
      p.ui.run_alert({"当前已是最新版",
                      plat::format("当前安装的是 %@，服务端发布的是 %@。", ours, published),
                      {"关闭"}});
    }
  });
}

// ---- Options -------------------------------------------------------------------------------

plat::TabItem VorlenSettingsWindow::optionsTab() {
  auto tab = make_tab_view();
  ImeHandle* h = scratchHandle();
  // Without a handle the controls show fixed values: both schemes on, suggestions off, typo
  // correction on, fuzzy sounds off, and the default 10-second auto-hide.
  const bool pinyin = h ? vorlen_ime_get_scheme_option(h, VORLEN_IME_OPTION_PINYIN, 1) : true;
  const bool wubi = h ? vorlen_ime_get_scheme_option(h, VORLEN_IME_OPTION_WUBI86, 1) : true;
  const bool suggest = h ? vorlen_ime_get_feature_option(h, VORLEN_IME_FEATURE_SUGGEST, 0) : false;
  const bool typo = h ? vorlen_ime_get_feature_option(h, VORLEN_IME_FEATURE_TYPO, 1) : true;
  const bool fuzzy = h ? vorlen_ime_get_feature_option(h, VORLEN_IME_FEATURE_FUZZY, 0) : false;
  const std::uint32_t auto_hide = h ? vorlen_ime_get_auto_hide(h) : kDefaultAutoHideSeconds;

  // A font size of 0 keeps the control's own font.
  auto add_checkbox = [&](const std::string& title, plat::Rect frame, double font_size, bool on,
                          std::function<void(plat::View&)> action) {
    auto box = plat::View::make(frame, plat::ViewKind::Checkbox);
    box->text = title;
    if (font_size > 0) box->font = plat::system_font(font_size);
    box->on = on;
    box->action = std::move(action);
    tab->add_subview(box);
    return box;
  };
  // Every scheme and aid checkbox runs optionsChanged on a click; nothing is stored until Save.
  _optPinyin = add_checkbox("拼音", {{32, 456}, {200, 24}}, 0, pinyin,
                            target(&VorlenSettingsWindow::optionsChanged));
  _optWubi = add_checkbox("五笔", {{240, 456}, {200, 24}}, 0, wubi,
                          target(&VorlenSettingsWindow::optionsChanged));

  // The scheme heading sits at 496, above the checkboxes at 456 and the note at 424; the next
  // block sets y afresh to 396.
  double y = 496;
  labelInto(*tab, y, "输入方案");
  auto note = fieldAt(20, 424, 504,
                      "至少选择一个。只选一个时，浮动面板上的「拼音/五笔」按钮固定为该方案，"
                      "不能点击切换。");
  note->font = plat::system_font(11);
  tab->add_subview(note);

  // Traced: heading at 396, the three aids at 372, 348 and 324, the auto-hide heading at 294 and
  // its field at 268; y ends at 236 for the packs.
  y = 396;
  labelInto(*tab, y, "输入辅助");
  _optSuggest = add_checkbox("词语联想（上屏后联想后续词语）", {{32, y}, {496, 22}}, 12, suggest,
                             target(&VorlenSettingsWindow::optionsChanged));
  y -= 24;
  _optTypo = add_checkbox("拼音纠错（如 lign→ling）", {{32, y}, {496, 22}}, 12, typo,
                          target(&VorlenSettingsWindow::optionsChanged));
  y -= 24;
  _optFuzzy = add_checkbox("南方模糊音（如 n=l、en=eng）", {{32, y}, {496, 22}}, 12, fuzzy,
                           target(&VorlenSettingsWindow::optionsChanged));
  y -= 24;

  y -= 6;
  labelInto(*tab, y, "浮动面板无输入自动隐藏（秒，0 表示永不隐藏）");
  _autoHideField = plat::View::make(plat::Rect{{32, y - 2}, {120, 22}}, plat::ViewKind::TextField);
  _autoHideField->editable = true;
  _autoHideField->bordered = true;
  _autoHideField->draws_background = true;
  _autoHideField->font = plat::system_font(12);
  _autoHideField->text = plat::format("%u", auto_hide);
  tab->add_subview(_autoHideField);
  y -= 34;

  // A rebuild makes new switches, so the old ones and the old grid are dropped first; otherwise
  // saveOptions would also read the switches of a removed tab.
  _packSwitches.clear();
  _packGrid.reset();
  const auto manifest = read_manifest();
  // No manifest, or an empty one, leaves out the whole packs section, and _packGrid stays null.
  if (manifest && !manifest->empty()) {
    labelInto(*tab, y, "专业词库（可选）");
    auto packs_note =
        fieldAt(20, y, 504, "勾选需要的领域词库，保存后生效；不勾选则完全不加载，不影响常用输入。");
    packs_note->font = plat::system_font(11);
    tab->add_subview(packs_note);
    y -= 30;
    const auto enabled = read_pack_ids(h ? vorlen_ime_get_packs(h) : nullptr);
    const std::size_t shown = std::min(manifest->size(), kMaxPackSwitches);
    // The grid's top is one row above y (206 when y is 182), with a row for each two shown
    // entries, rounded up: 5 entries give 3 rows.
    auto grid = packGrid(*tab, y + kPackRowHeight, (shown + 1) / 2);
    const double grid_top = grid->frame.size.height;
    for (std::size_t i = 0; i < shown; ++i) {
      const ManifestEntry& entry = (*manifest)[i];
      if (entry.id.empty()) continue;  // its place in the grid stays empty
      // The tab's columns at x 32 and 252, in the grid's own coordinates.
      const double x = (i % 2 == 0 ? 32 : 252) - kPackGridLeft - 1;
      // Rows count down from the document's top: with 3 rows (height 72), entries 0 and 1 sit at
      // 49, entries 2 and 3 at 25, and entry 4 at 1.
      const double row_y = grid_top - kPackRowHeight * double(i / 2 + 1) + 1;
      const std::string title =
          entry.title.empty() ? entry.id : plat::format("%@（%@）", entry.title, entry.id);
      auto box = plat::View::make({{x, row_y}, {200, 22}}, plat::ViewKind::Checkbox);
      box->text = title;
      box->font = plat::system_font(11);
      box->on = std::find(enabled.begin(), enabled.end(), entry.id) != enabled.end();
      // The identifier carries the pack id that saveOptions writes when the box is checked.
      box->identifier = entry.id;
      grid->add_subview(box);
      _packSwitches.push_back(box);
    }
  }

  // The status line sits at kOptionsStatusY, the height packGrid keeps clear, with Save below it
  // at 24.
  _optionsStatus = fieldAt(20, kOptionsStatusY, 504, "");
  tab->add_subview(_optionsStatus);
  auto save = button("保存", *tab, 32, 24, target(&VorlenSettingsWindow::saveOptions));
  save->frame.size.width = 104;
  return {"options", "选项", tab};
}

std::shared_ptr<plat::View> VorlenSettingsWindow::packGrid(plat::View& tab, double top,
                                                           std::size_t rows) {
  // Between the packs' note and the status line: as many rows as fit show at once, and more
  // packs scroll, so none of them lies under the status line or the Save button.
  const double bottom = kOptionsStatusY + 20 + 2;
  // With the 20-high status line at 60 the grid stops at 82; from a top of 206 it is 124 high.
  auto scroll =
      plat::View::make({{kPackGridLeft, bottom}, {504, top - bottom}}, plat::ViewKind::ScrollView);
  scroll->background_color = plat::Color::white(0.9);
  const double height = kPackRowHeight * double(rows);
  // The scroller and border appear only when the rows need more than the frame height less 2: 5
  // rows (120) fit in 122, while 6 rows (144) scroll.
  scroll->has_vertical_scroller = scroll->bordered = height > scroll->frame.size.height - 2;
  tab.add_subview(scroll);
  // The document view is as tall as all the rows; the boxes are placed in it, so scrolling moves
  // them together.
  auto document = plat::View::make({{0, 0}, {0, height}});
  scroll->set_document_view(document);
  _packGrid = scroll;
  return document;
}

void VorlenSettingsWindow::optionsChanged() {
  // Only pinyin on disables the pinyin box, only wubi on disables the wubi box; both on, or both
  // off, leaves both enabled, and saveOptions refuses to save both off.
  const bool pinyin = _optPinyin->on;
  const bool wubi = _optWubi->on;
  // The last checked scheme cannot be unchecked by a click.
  _optWubi->enabled = !(!pinyin && wubi);
  _optPinyin->enabled = !(pinyin && !wubi);
  _optPinyin->set_needs_display();
  _optWubi->set_needs_display();
}

void VorlenSettingsWindow::saveOptions() {
  ImeHandle* h = scratchHandle();
  if (!h) {
    _optionsStatus->text = "引擎未就绪，无法保存";
    return;
  }
  if (!_optPinyin->on && !_optWubi->on) {
    _optionsStatus->text = "拼音和五笔至少选择一个";
    return;
  }
  // The file is reloaded before any setter, so whatever the sessions or the update checker saved
  // since is kept when the merged file is written below.
  VorlenLoadUserData(h);
  const auto seconds = auto_hide_seconds(utf8::trim(_autoHideField->text));
  if (!seconds) {
    // On a bad value the field is reset to the handle's stored seconds, as just reloaded, and no
    // option is applied, so the schemes, aids and packs stay as they were too.
    _autoHideField->text = plat::format("%u", vorlen_ime_get_auto_hide(h));
    _optionsStatus->text = "自动隐藏的秒数须为 0 到 86400 的整数；未保存";
    return;
  }
  vorlen_ime_set_scheme_options(h, _optPinyin->on, _optWubi->on);
  vorlen_ime_set_feature_options(h, _optSuggest->on, _optTypo->on, _optFuzzy->on);
  vorlen_ime_set_auto_hide(h, *seconds);
  // The packs text is rebuilt from the switches alone, in grid order: checked law and it give
  // ["law","it"], none gives []; an id without a switch, such as one past the 16th manifest entry,
  // is not written.
  std::string packs = "[";
  for (const auto& box : _packSwitches) {
    if (!box->on) continue;
    if (packs.size() > 1) packs += ",";
    json::append_quoted(packs, box->identifier);
  }
  packs += "]";
  vorlen_ime_set_packs(h, packs.c_str());
  // A write that failed is said so: "已保存" would promise options that the next session
  // will not find.
  if (auto failure = saveUserData(h)) {
    _optionsStatus->text = *failure;
    return;
  }
  // Sessions are told only once the file holds the new options.
  notifySessionsUserDataChanged();
  _optionsStatus->text = "已保存";
}
