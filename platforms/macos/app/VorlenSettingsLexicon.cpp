// The settings window's lexicon tab: the learned words as editable lexicon text, with import,
// export, clear and save. Import replaces every learned word by the accepted lines; save stores
// the accepted lines and removes the words the user deleted from the view, keeping words learned
// elsewhere since the view was filled. When every line is refused, or an imported file holds no
// word line, nothing is stored and the file on disk keeps its words.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "VorlenSettingsWindow.h"
#include "VorlenUserData.h"
#include "file_replace.h"
#include "lexicon_lines.h"
#include "platform.h"
#include "text.h"
#include "utf8.h"

namespace fs = std::filesystem;

namespace {

// An exported lexicon is an ordinary document of the user's: the umask decides who may read it.
constexpr mode_t kExportPermissions = 0666;

std::optional<std::string> read_utf8(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    error = "读取出错";
    return std::nullopt;
  }
  if (!utf8::is_valid(bytes)) {
    error = "文件不是 UTF-8 编码的文本";
    return std::nullopt;
  }
  return bytes;
}

// The engine takes the text as a C string, which ends at its first NUL: a NUL on line 3 would
// make lines 3 onwards vanish unread, and the replace would drop their words. SUB, a control
// character that the import refuses as it would the NUL, stands in for it, so the line is refused
// with its number and the lines after it are read.
std::string without_nul(std::string text) {
  std::replace(text.begin(), text.end(), '\0', '\x1A');
  return text;
}

}  // namespace

std::string VorlenSettingsWindow::foldFullWidthCommas(const std::string& text) {
  return text::replace_all(text::replace_all(text, "，", ","), "、", ",");
}

plat::TabItem VorlenSettingsWindow::lexiconTab() {
  auto tab = plat::View::make(plat::Rect{{0, 0}, {536, 532}});
  tab->autoresizing = plat::autoresize::kWidth | plat::autoresize::kHeight;

  auto scroll = plat::View::make(plat::Rect{{32, 86}, {472, 414}}, plat::ViewKind::ScrollView);
  scroll->has_vertical_scroller = true;
  scroll->bordered = true;
  _lexiconView = plat::View::make(plat::Rect{{0, 0}, {472, 414}}, plat::ViewKind::TextView);
  // A new view holds no edits: the refresh that follows shows the stored lexicon afresh, never
  // the copy the window's handle had when the old view was edited.
  _lexiconDirty = false;
  _lexiconBase.clear();
  _lexiconView->editable = true;
  _lexiconView->draws_background = true;
  _lexiconView->font = plat::monospaced_system_font(11);
  _lexiconView->text_did_change = plat::weakly(
      shared_from_this(), [](VorlenSettingsWindow& self, plat::View&) { self.textDidChange(); });
  scroll->add_subview(_lexiconView);
  scroll->set_document_view(_lexiconView);
  tab->add_subview(scroll);

  _lexiconStatus = fieldAt(20, 66, 504, "");
  tab->add_subview(_lexiconStatus);

  const std::pair<const char*, void (VorlenSettingsWindow::*)()> buttons[] = {
      {"导入…", &VorlenSettingsWindow::importLexicon},
      {"导出…", &VorlenSettingsWindow::exportLexicon},
      {"清空词库", &VorlenSettingsWindow::clearLexicon},
      {"保存", &VorlenSettingsWindow::saveLexicon},
  };
  double x = 45;
  for (const auto& [title, method] : buttons) {
    auto b = button(title, *tab, x, 24, target(method));
    b->frame.size.width = 104;
    if (method == &VorlenSettingsWindow::importLexicon) b->key_equivalent = "o";
    x += 114;
  }
  return {"lexicon", "用户词库", tab};
}

void VorlenSettingsWindow::setLexiconStatus(const std::optional<std::string>& text) {
  _lexiconStatus->text = text.value_or("");
  _lexiconStatus->set_needs_display();
}

void VorlenSettingsWindow::refreshLexicon() {
  ImeHandle* h = scratchHandle();
  if (!h) return;
  // Unsaved edits are not overwritten by a reload of the file they were not saved to.
  if (!_lexiconDirty) VorlenLoadUserData(h);
  const char* exported = vorlen_ime_lexicon_export(h);
  const std::string text = exported ? exported : "";
  if (_lexiconDirty && text.empty()) {
    // The edits stay over a lexicon that is empty now (a clear, or a save of an emptied view):
    // every line of the view is one to add. Measured from what the view showed before, a line
    // left as it was would count as stored and be dropped, and a word the view no longer lists
    // would be removed again by the next save, after a session learned it anew.
    _lexiconBase.clear();
    setLexiconStatus("词库当前为空；输入框有未保存的内容");
    return;
  }
  _lexiconLoading = true;
  _lexiconView->text = text;
  _lexiconBase = text;
  _lexiconView->selected_range = plat::Range{0, 0};
  _lexiconView->set_needs_display();
  _lexiconLoading = false;
  _lexiconDirty = false;
  if (text.empty())
    setLexiconStatus("词库为空");
  else
    setLexiconStatus(plat::format("共 %lu 个词", std::count(text.begin(), text.end(), '\n')));
}

void VorlenSettingsWindow::textDidChange() {
  if (!_lexiconLoading) _lexiconDirty = true;
  const std::string folded = foldFullWidthCommas(_lexiconView->text);
  if (folded == _lexiconView->text) return;
  const std::uint64_t start = _lexiconView->selected_range.location;
  _lexiconView->text = folded;
  const std::uint64_t length = plat::to_utf16(folded).size();
  _lexiconView->selected_range = plat::Range{std::min(start, length), 0};
  _lexiconView->set_needs_display();
}

void VorlenSettingsWindow::importLexicon() {
  plat::Platform& p = plat::platform();
  const auto chosen = p.ui.run_panel({false,
                                      "选择要导入的词库文件（每行：词<TAB>读音,读音<TAB>次数）",
                                      "",
                                      {"public.plain-text"}});
  if (!chosen) return;
  std::string error;
  const auto text = read_utf8(*chosen, error);
  if (!text) {
    setLexiconStatus(plat::format("读不出文件：%@", error));
    return;
  }
  ImeHandle* h = scratchHandle();
  if (!h) {
    setLexiconStatus("引擎未就绪，导入未执行");
    return;
  }
  // An empty file, or one of comments only, is no list of words to replace the lexicon with.
  // Saving an emptied view is how the user clears it on purpose.
  if (lexicon_lines::word_lines(*text).empty()) {
    setLexiconStatus("文件中没有词条");
    return;
  }
  int taken = 0;
  std::string message;
  if (!storeLexicon(h, *text, nullptr, "没有导入任何一行（%d 行被拒绝）%@%@", taken, message))
    return;
  refreshLexicon();
  setLexiconStatus(plat::format(
      "已导入 %d 行%@", taken,
      message.empty() ? std::string() : plat::format("，部分行被忽略（%s）", message.c_str())));
}

bool VorlenSettingsWindow::storeLexicon(ImeHandle* h, const std::string& text,
                                        const std::string* shown, const char* refused_status,
                                        int& taken, std::string& message) {
  VorlenLoadUserData(h);
  taken = shown ? vorlen_ime_lexicon_edit(h, shown->c_str(), without_nul(text).c_str())
                : vorlen_ime_lexicon_replace(h, without_nul(text).c_str());
  const char* last_error = vorlen_ime_lexicon_last_error(h);
  message = last_error ? last_error : "";
  if (taken < 0) {
    setLexiconStatus(plat::format(refused_status, -taken, message.empty() ? "" : "\n", message));
    return false;
  }
  if (auto failure = saveUserData(h)) {
    setLexiconStatus(failure);
    return false;
  }
  notifySessionsUserDataChanged();
  return true;
}

void VorlenSettingsWindow::exportLexicon() {
  ImeHandle* h = scratchHandle();
  if (!h) {
    setLexiconStatus("引擎未就绪，无法导出");
    return;
  }
  std::string text;
  if (_lexiconDirty) {
    text = foldFullWidthCommas(_lexiconView->text);  // the unsaved edits are what is exported
  } else {
    VorlenLoadUserData(h);
    const char* exported = vorlen_ime_lexicon_export(h);
    text = exported ? exported : "";
  }
  const auto chosen = plat::platform().ui.run_panel({true, "", "Selmaru词库.tsv", {}});
  if (!chosen) return;
  // Written whole or not at all, and a file the user keeps beside it ("Selmaru词库.tsv.tmp") is
  // never taken for the temporary file.
  if (const std::error_code error =
          file_replace::replace(chosen->string(), text, {kExportPermissions, {}}))
    setLexiconStatus(plat::format("导出失败：%@", error.message()));
  else
    setLexiconStatus("已导出");
}

void VorlenSettingsWindow::clearLexicon() {
  const int answer = plat::platform().ui.run_alert(
      {"清空用户词库？",
       "将删除自动学习的词和调频记录。\n输入模式、全半角、标点、纠音开关均不受影响。\n\n"
       "此操作无法撤销。",
       {"清空", "取消"}});
  ImeHandle* h = scratchHandle();
  if (answer != 0 || !h) return;
  VorlenLoadUserData(h);
  vorlen_ime_lexicon_clear(h);
  if (auto failure = saveUserData(h)) {
    setLexiconStatus(failure);
    return;
  }
  notifySessionsUserDataChanged();
  refreshLexicon();
  setLexiconStatus("已清空");
}

void VorlenSettingsWindow::saveLexicon() {
  ImeHandle* h = scratchHandle();
  if (!h) return;
  // The view shows the stored words as exported: saving that back would pin every word and
  // reset its count. Only edits are saved.
  if (!_lexiconDirty) {
    setLexiconStatus("没有改动，无需保存");
    return;
  }
  const std::string typed = _lexiconView->text;
  const std::string folded = foldFullWidthCommas(typed);
  int taken = 0;
  std::string message;
  // Every line refused or a failed write: the view keeps its text and stays dirty, so nothing
  // typed is lost. Only what the user deleted from the view goes: a word a session learned
  // since the view was filled is in the file, not in the view, and stays.
  if (!storeLexicon(h, folded, &_lexiconBase, "没有保存任何一行（%d 行被拒绝）%@%@", taken,
                    message))
    return;
  // The engine reports only the lines taken; the refused ones are the other word lines. Of the
  // lines taken, those left as shown store nothing: one whose word a session removed meanwhile
  // stays out, so the status counts the lines the words now hold.
  const int refused = int(lexicon_lines::word_lines(folded).size()) - taken;
  const int stored = int(vorlen_ime_lexicon_lines_held(h, without_nul(folded).c_str()));
  std::string status = plat::format(
      "已保存 %d 行%@", stored,
      message.empty() ? std::string()
                      : plat::format("，%d 行有误（首行：%s）", refused, message.c_str()));
  if (folded != typed) {
    _lexiconLoading = true;
    _lexiconView->text = folded;
    _lexiconLoading = false;
    status = plat::format("已保存（其中全角「，」已改为半角）　%@", status);
  }
  refreshLexicon();
  setLexiconStatus(status);
}
