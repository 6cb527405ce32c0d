// The settings window's lexicon tab: the stored words in the view, comma folding while typing,
// saving the edited text, import and export through scripted file panels, and clearing.
#include <functional>

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace {

namespace fs = std::filesystem;
using frontend_fixture::read_file;
using settings_fixture::SettingsWindow;
using namespace std::string_literals;

class SettingsLexicon : public SettingsWindow {
 protected:
  void SetUp() override {
    SettingsWindow::SetUp();
    storeTwoWords();
  }
  void storeTwoWords() {
    save_user_data([](ImeHandle* h) {
      ASSERT_EQ(vorlen_ime_lexicon_replace(h, "你好,ni3,ha3o\n好你,ha3o,ni3\n"), 2);
    });
  }
  std::string stored() const {
    const auto h = saved_user_data();
    const char* text = vorlen_ime_lexicon_export(*h);
    return text ? text : "NULL";
  }
  // Saves `text` as if typed into the view; the status line that follows.
  std::string saveEdited(VorlenSettingsWindow& w, const std::string& text) {
    w._lexiconView->text = text;
    w._lexiconDirty = true;
    click("保存");
    return w._lexiconStatus->text;
  }
  fs::path write(const std::string& name, const std::string& text) {
    handle_fixture::write_file(data.dir / name, text);
    return data.dir / name;
  }
  // Another session, with the file as it is now, learns a word from its letters and saves.
  void learnElsewhere(const char* letters, const char* word) {
    handle_fixture::Handle session(data.create());
    vorlen_ime_load_user(session, read_file(user_file()).c_str());
    vorlen_ime_learn(session, letters, word);
    ASSERT_EQ(vorlen_ime_save_user_merged(session, user_folder().c_str()), 1);
  }
};

TEST_F(SettingsLexicon, ShowsTheStoredWordsAndFoldsCommasAsTheUserTypes) {
  auto& w = open("lexicon");
  EXPECT_EQ(w._lexiconView->text, "你好,ni3,ha3o\n好你,ha3o,ni3\n");
  EXPECT_EQ(w._lexiconStatus->text, "共 2 个词");
  EXPECT_FALSE(w._lexiconDirty);

  w._lexiconView->selected_range = {plat::to_utf16(w._lexiconView->text).size(), 0};
  for (const char* typed : {"词语", "，", "ci2", "、", "yu3"})
    plat::type_text(*w._lexiconView, typed);
  EXPECT_EQ(w._lexiconView->text, "你好,ni3,ha3o\n好你,ha3o,ni3\n词语,ci2,yu3");
  EXPECT_EQ(w._lexiconView->selected_range,
            (plat::Range{plat::to_utf16(w._lexiconView->text).size(), 0}));
  EXPECT_TRUE(w._lexiconDirty);
}

TEST_F(SettingsLexicon, SavingStoresTheGoodLinesAndNamesTheFirstBadOne) {
  auto& w = open("lexicon");
  EXPECT_EQ(saveEdited(w,
                       "甲乙,jia3,yi3\n丙丁,bing3,ding1\n戊己，wu4，ji3\n庚辛,geng1,xin1\n"
                       "壬癸,ren2,gui3\n词\n# note\n\n三个字,san1,ge4\n"),
            "已保存（其中全角「，」已改为半角）　已保存 5 行，2 行有误（首行：第 6 "
            "行：格式：词,读音,读音 —— "
            "半角逗号分隔，每个字一个读音）");
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(w._lexiconDirty);
  const std::string words = stored();
  EXPECT_EQ(std::count(words.begin(), words.end(), '\n'), 5) << words;
  EXPECT_EQ(words.find("你好"), std::string::npos) << "saving replaces the learned words";
  EXPECT_EQ(w._lexiconView->text, words) << "the view shows what was stored";
}

// A session learns a word while the view is open: the save removes only the word the user
// deleted from the view, not the word the view never showed, also when the view is emptied.
TEST_F(SettingsLexicon, SavingRemovesOnlyTheWordsDeletedFromTheView) {
  auto& w = open("lexicon");
  ASSERT_EQ(w._lexiconView->text, "你好,ni3,ha3o\n好你,ha3o,ni3\n");
  learnElsewhere("ninihao", "你你好");
  EXPECT_EQ(saveEdited(w, "你好,ni3,ha3o\n"), "已保存 1 行");
  const std::string words = stored();
  EXPECT_NE(words.find("你你好,ni3,ni3,ha3o\n"), std::string::npos) << words;
  EXPECT_NE(words.find("你好,ni3,ha3o\n"), std::string::npos) << words;
  EXPECT_EQ(words.find("好你"), std::string::npos) << words;
  EXPECT_EQ(w._lexiconView->text, words) << "the view shows what was stored";

  // Emptied, the view removes every word it showed, and still not the one it never showed.
  learnElsewhere("haohaoni", "好好你");
  EXPECT_EQ(saveEdited(w, ""), "已保存 0 行");
  EXPECT_EQ(stored(), "好好你,ha3o,ha3o,ni3\n");
}

// Saved emptied, the view stays as it is (still marked edited: the refresh has nothing to fill it
// with). Saved again after a session learned a word the view had shown, it takes nothing away.
TEST_F(SettingsLexicon, SavingAnEmptiedViewAgainKeepsAWordLearnedSince) {
  auto& w = open("lexicon");
  EXPECT_EQ(saveEdited(w, ""), "已保存 0 行");
  ASSERT_EQ(stored(), "");
  learnElsewhere("haoni", "好你");
  click("保存");
  EXPECT_EQ(w._lexiconStatus->text, "已保存 0 行");
  EXPECT_EQ(stored(), "好你,ha3o,ni3\n");
}

// A line left as the view showed it is no change: a word a session removed meanwhile stays
// removed, though the view still lists it, and the status counts only the lines stored.
TEST_F(SettingsLexicon, ALineLeftAsShownDoesNotBringBackAWordRemovedElsewhere) {
  const struct {
    const char* name;
    const char* edited;
    std::string status;
    const char* stored;
  } cases[] = {
      {"the line alone", "好你,ha3o,ni3\n", "已保存 0 行", ""},
      {"beside a new line and a bad one", "好你,ha3o,ni3\n甲乙,jia3,yi3\n词\n",
       "已保存 1 行，1 行有误（首行：第 3 行：格式：词,读音,读音 —— "
       "半角逗号分隔，每个字一个读音）",
       "甲乙,jia3,yi3\n"},
  };
  for (const auto& c : cases) {
    storeTwoWords();
    auto& w = open("lexicon");
    ASSERT_EQ(w._lexiconView->text, "你好,ni3,ha3o\n好你,ha3o,ni3\n");
    handle_fixture::Handle session(data.create());
    vorlen_ime_load_user(session, read_file(user_file()).c_str());
    ASSERT_EQ(vorlen_ime_lexicon_replace(session, "你好,ni3,ha3o\n"), 1);  // 好你 goes
    ASSERT_EQ(vorlen_ime_save_user_merged(session, user_folder().c_str()), 1);
    EXPECT_EQ(saveEdited(w, c.edited), c.status) << c.name;
    EXPECT_EQ(stored(), c.stored) << c.name;
  }
}

// Cleared while the view holds unsaved edits, the lexicon is empty and the view keeps them:
// every line of it is then one to add, also those it showed before the clear.
TEST_F(SettingsLexicon, AfterAClearEveryLineOfTheViewIsSaved) {
  const std::string shown = "你好,ni3,ha3o\n好你,ha3o,ni3\n", typed = "你你好,ni3,ni3,ha3o\n";
  const struct {
    const char* name;
    bool typed_before_clear;
    std::function<void()> meanwhile;  // between the clear and the save
    std::string status;
    std::string stored;
  } cases[] = {
      {"edits pending", true, [] {}, "已保存 3 行", typed + shown},
      {"a session learns a word meanwhile", true, [&] { learnElsewhere("haohaoni", "好好你"); },
       "已保存 3 行", typed + shown + "好好你,ha3o,ha3o,ni3\n"},
      {"a session learns a word the view lists", true, [&] { learnElsewhere("haoni", "好你"); },
       "已保存 3 行", typed + shown},
      {"no edits before the clear", false, [] {}, "已保存 1 行", typed},
  };
  for (const auto& c : cases) {
    storeTwoWords();
    auto& w = open("lexicon");
    ASSERT_EQ(w._lexiconView->text, shown) << c.name;
    w._lexiconView->selected_range = {plat::to_utf16(shown).size(), 0};
    if (c.typed_before_clear) plat::type_text(*w._lexiconView, typed);
    p->ui.alert_answers = {0};
    click("清空词库");
    EXPECT_EQ(w._lexiconStatus->text, "已清空") << c.name;
    EXPECT_EQ(stored(), "") << c.name;
    EXPECT_EQ(w._lexiconDirty, c.typed_before_clear) << c.name;
    c.meanwhile();
    if (!c.typed_before_clear) plat::type_text(*w._lexiconView, typed);
    click("保存");
    EXPECT_EQ(w._lexiconStatus->text, c.status) << c.name;
    EXPECT_EQ(stored(), c.stored) << c.name;
    EXPECT_EQ(w._lexiconView->text, c.stored) << c.name << ": the view shows what was stored";
  }
}

// A clear whose write failed left the file's words in place: the next save still removes the word
// the user deleted from the view.
TEST_F(SettingsLexicon, AClearThatWasNotWrittenLeavesTheSaveAsBefore) {
  auto& w = open("lexicon");
  const std::string file = read_file(user_file());
  fs::remove_all(user_folder());
  handle_fixture::write_file(user_folder(), "a file where the folder should be");
  w._lexiconView->text = "你好,ni3,ha3o\n你你好,ni3,ni3,ha3o\n";  // 好你 deleted
  w._lexiconDirty = true;
  p->ui.alert_answers = {0};
  click("清空词库");
  EXPECT_EQ(w._lexiconStatus->text, "保存失败：无法写入 " + user_folder().string());
  EXPECT_TRUE(w._lexiconDirty);
  fs::remove(user_folder());
  handle_fixture::write_file(user_file(), file);
  click("保存");
  EXPECT_EQ(w._lexiconStatus->text, "已保存 2 行");
  EXPECT_EQ(stored(), "你你好,ni3,ni3,ha3o\n你好,ni3,ha3o\n");
}

TEST_F(SettingsLexicon, AByteOrderMarkMakesNoLineABadOne) {
  auto& w = open("lexicon");
  EXPECT_EQ(saveEdited(w, "\xEF\xBB\xBF# 词库\n甲乙,jia3,yi3\n\xEF\xBB\xBF\n词\n"),
            "已保存 1 行，1 行有误（首行：第 4 行：格式：词,读音,读音 —— "
            "半角逗号分隔，每个字一个读音）");
}

TEST_F(SettingsLexicon, SavingWhenEveryLineIsRefusedKeepsTheFileAndTheEdits) {
  const std::string before = read_file(user_file());
  auto& w = open("lexicon");
  EXPECT_EQ(saveEdited(w, "词\n字,zi4\n"),
            "没有保存任何一行（2 行被拒绝）\n第 1 行：格式：词,读音,读音 —— "
            "半角逗号分隔，每个字一个读音");
  EXPECT_EQ(read_file(user_file()), before);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(w._lexiconView->text, "词\n字,zi4\n");
  EXPECT_TRUE(w._lexiconDirty);
}

TEST_F(SettingsLexicon, AFailedWriteSaysSoAndKeepsTheEdits) {
  auto& w = open("lexicon");
  fs::remove_all(user_folder());
  handle_fixture::write_file(user_folder(), "a file where the folder should be");
  plat::type_text(*w._lexiconView, "甲乙,jia3,yi3\n");
  click("保存");
  EXPECT_EQ(w._lexiconStatus->text, "保存失败：无法写入 " + user_folder().string());
  EXPECT_TRUE(w._lexiconDirty);
  EXPECT_TRUE(w._lexiconView->text.starts_with("甲乙,jia3,yi3\n"));
  EXPECT_EQ(notified, 0);

  w._tabs->select_tab("options");
  click("保存");
  EXPECT_EQ(w._optionsStatus->text, "保存失败：无法写入 " + user_folder().string());
  EXPECT_EQ(notified, 0);
}

TEST_F(SettingsLexicon, ImportReplacesTheWordsUnlessEveryLineIsRefused) {
  const std::string before = read_file(user_file());
  struct Case {
    const char* name;
    std::string file;
    std::string status;
    std::string stored;
  } cases[] = {
      {"every line refused", "词\n",
       "没有导入任何一行（1 行被拒绝）\n第 1 行：格式：词,读音,读音 —— "
       "半角逗号分隔，每个字一个读音",
       "你好,ni3,ha3o\n好你,ha3o,ni3\n"},
      {"some refused", "甲乙\tjia3,yi3\t9\n词\n",
       "已导入 1 行，部分行被忽略（第 2 行：格式：词,读音,读音 —— 半角逗号分隔，每个字一个读音）",
       "甲乙,jia3,yi3\n"},
  };
  for (const auto& c : cases) {
    auto& w = open("lexicon");
    p->ui.panel_answers = {write("import.tsv", c.file)};
    click("导入…");
    EXPECT_EQ(w._lexiconStatus->text, c.status) << c.name;
    EXPECT_EQ(stored(), c.stored) << c.name;
    if (c.status.starts_with("没有")) {
      EXPECT_EQ(read_file(user_file()), before) << c.name;
    }
  }
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(p->ui.panels.at(0).title, "选择要导入的词库文件（每行：词<TAB>读音,读音<TAB>次数）");

  auto& w = open("lexicon");
  p->ui.panel_answers = {write("latin1.tsv", "\xe9t\xe9,ni3\n")};
  click("导入…");
  EXPECT_TRUE(w._lexiconStatus->text.starts_with("读不出文件：")) << w._lexiconStatus->text;
  click("导入…");  // cancelled: no answer queued
  EXPECT_TRUE(w._lexiconStatus->text.starts_with("读不出文件：")) << w._lexiconStatus->text;
}

// An import replaces the learned words: a file with nothing to take would have erased them all.
TEST_F(SettingsLexicon, ImportingAFileWithoutAWordLineChangesNothing) {
  const std::string before = read_file(user_file());
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"blank lines", "\n  \r\n\t\n　\n"},
      {"comments only", "# 我的词库\n\n  # 导出于周一\n"},
      {"byte-order mark only", "\xEF\xBB\xBF"},
      {"byte-order mark and a comment", "\xEF\xBB\xBF# 词库\r\n"},
  };
  for (const auto& c : cases) {
    auto& w = open("lexicon");
    p->ui.panel_answers = {write("import.tsv", c.file)};
    click("导入…");
    EXPECT_EQ(w._lexiconStatus->text, "文件中没有词条") << c.name;
    EXPECT_EQ(read_file(user_file()), before) << c.name;
    EXPECT_EQ(stored(), "你好,ni3,ha3o\n好你,ha3o,ni3\n") << c.name;
  }
  EXPECT_EQ(notified, 0);

  // Saving the emptied view still deletes every word it showed: that is the user's own choice.
  auto& w = open("lexicon");
  EXPECT_EQ(saveEdited(w, ""), "已保存 0 行");
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(notified, 1);
}

// The engine reads text up to its first NUL: without care, the words of every line after it
// would be dropped by the replace without a word said.
TEST_F(SettingsLexicon, ANulIsARefusedLineNotTheEndOfTheText) {
  const std::string control = "第 2 行：词和读音里不能有控制字符、双向控制符或零宽字符";
  auto& w = open("lexicon");
  p->ui.panel_answers = {write("import.tsv", "甲乙,jia3,yi3\n丙\0丁,bing3,ding1\n戊己,wu4,ji3\n"s)};
  click("导入…");
  EXPECT_EQ(w._lexiconStatus->text, "已导入 2 行，部分行被忽略（" + control + "）");
  EXPECT_EQ(stored(), "戊己,wu4,ji3\n甲乙,jia3,yi3\n");

  EXPECT_EQ(saveEdited(w, "庚辛,geng1,xin1\n\0\n壬癸,ren2,gui3\n"s),
            "已保存 2 行，1 行有误（首行：" + control + "）");
  EXPECT_EQ(stored(), "壬癸,ren2,gui3\n庚辛,geng1,xin1\n");
}

TEST_F(SettingsLexicon, ExportWritesTheUnsavedEditsWhenThereAreAny) {
  auto& w = open("lexicon");
  const fs::path out = data.dir / "out" / "Selmaru词库.tsv";
  fs::create_directories(out.parent_path());
  p->ui.panel_answers = {out};
  click("导出…");
  EXPECT_EQ(p->ui.panels.back().suggested_name, "Selmaru词库.tsv");
  EXPECT_TRUE(p->ui.panels.back().save);
  EXPECT_EQ(read_file(out), "你好,ni3,ha3o\n好你,ha3o,ni3\n");
  EXPECT_EQ(w._lexiconStatus->text, "已导出");

  w._lexiconView->selected_range = {0, 0};
  plat::type_text(*w._lexiconView, "甲乙，jia3，yi3\n");
  p->ui.panel_answers = {out};
  click("导出…");
  EXPECT_EQ(read_file(out), "甲乙,jia3,yi3\n你好,ni3,ha3o\n好你,ha3o,ni3\n");

  p->ui.panel_answers = {data.dir / "missing" / "x.tsv"};
  click("导出…");
  EXPECT_TRUE(w._lexiconStatus->text.starts_with("导出失败：")) << w._lexiconStatus->text;
}

TEST_F(SettingsLexicon, ExportReplacesOnlyTheChosenFile) {
  open("lexicon");
  const fs::path folder = data.dir / "out";
  fs::create_directories(folder);
  const fs::path out = folder / "Selmaru词库.tsv";
  write("out/Selmaru词库.tsv", "an older export\n");
  write("out/Selmaru词库.tsv.tmp", "the user's own notes\n");
  p->ui.panel_answers = {out};
  click("导出…");
  EXPECT_EQ(read_file(out), "你好,ni3,ha3o\n好你,ha3o,ni3\n");
  EXPECT_EQ(read_file(folder / "Selmaru词库.tsv.tmp"), "the user's own notes\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

TEST_F(SettingsLexicon, ClearingAsksFirst) {
  auto& w = open("lexicon");
  p->ui.alert_answers = {1};
  click("清空词库");
  ASSERT_EQ(p->ui.alerts.size(), 1u);
  EXPECT_EQ(p->ui.alerts[0].message, "清空用户词库？");
  EXPECT_EQ(p->ui.alerts[0].buttons, (std::vector<std::string>{"清空", "取消"}));
  EXPECT_EQ(stored(), "你好,ni3,ha3o\n好你,ha3o,ni3\n");
  EXPECT_EQ(notified, 0);

  p->ui.alert_answers = {0};
  click("清空词库");
  EXPECT_EQ(stored(), "");
  EXPECT_EQ(w._lexiconView->text, "");
  EXPECT_EQ(w._lexiconStatus->text, "已清空");
  EXPECT_EQ(notified, 1);
}

TEST_F(SettingsLexicon, ReopeningDropsUnsavedEditsAndShowsTheStoredLexicon) {
  auto& w = open("lexicon");
  plat::type_text(*w._lexiconView, "甲乙,jia3,yi3\n");
  open("lexicon");
  EXPECT_EQ(w._lexiconView->text, "你好,ni3,ha3o\n好你,ha3o,ni3\n");
  EXPECT_FALSE(w._lexiconDirty);

  // Edited, left unsaved, and a session learns a word meanwhile: the reopened tab shows it.
  plat::type_text(*w._lexiconView, "甲乙,jia3,yi3\n");
  save_user_data([](ImeHandle* h) {
    ASSERT_EQ(vorlen_ime_lexicon_replace(h, "你好,ni3,ha3o\n好你,ha3o,ni3\n世界,shi4,jie4\n"), 3);
  });
  open("lexicon");
  EXPECT_NE(w._lexiconView->text.find("世界,shi4,jie4\n"), std::string::npos);
  EXPECT_EQ(w._lexiconStatus->text, "共 3 个词");

  // With an empty stored lexicon the new view is empty and says so.
  save_user_data([](ImeHandle*) {});
  plat::type_text(*w._lexiconView, "甲乙,jia3,yi3\n");
  open("lexicon");
  EXPECT_EQ(w._lexiconView->text, "");
  EXPECT_EQ(w._lexiconStatus->text, "词库为空");
  EXPECT_FALSE(w._lexiconDirty);
}

TEST_F(SettingsLexicon, SavingWithoutAnEditChangesNothing) {
  // A word the session learned: counted once, not pinned, which an export does not carry.
  save_user_data([](ImeHandle* h) { vorlen_ime_learn(h, "nihao", "你好"); });
  const std::string before = read_file(user_file());
  auto& w = open("lexicon");
  click("保存");
  EXPECT_EQ(w._lexiconStatus->text, "没有改动，无需保存");
  EXPECT_EQ(read_file(user_file()), before);
  EXPECT_EQ(notified, 0);

  // Nor after a save: the view then shows what was stored.
  plat::type_text(*w._lexiconView, "甲乙,jia3,yi3\n");
  click("保存");
  ASSERT_EQ(notified, 1);
  const std::string saved = read_file(user_file());
  click("保存");
  EXPECT_EQ(read_file(user_file()), saved);
  EXPECT_EQ(notified, 1);
}

}  // namespace
