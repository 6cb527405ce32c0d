// Keys delivered as the system delivers them, through the whole front end: each input mode
// end to end, the shortcuts, the composition keys, converted punctuation and full width, the
// whole-sentence key, Shift taps, secure input and the key trace.
#include <gtest/gtest.h>

#include "VLState.h"
#include "VorlenCandWindow.h"
#include "keys_fixture.h"
#include "vorlen_ime.h"

namespace {

namespace kc = plat::keycode;
namespace mod = plat::modifier;
using keys_fixture::Typing;

// US-layout virtual key codes, pressed directly where a test needs a modifier with the key or
// punctuation.
constexpr std::uint16_t kKeyP = 35;
constexpr std::uint16_t kComma = 43;

std::uint16_t us_key(char ch) {
  return plat::us_key_code(ch);
}

// Chinese punctuation is on at the start of every test, so a comma or full stop is converted
// unless a test turns it off.
class Keys : public Typing {
 protected:
  void SetUp() override {
    Typing::SetUp();
    VLStateSetCnPunct(true);
  }
  VorlenCandWindow& window() { return *VorlenCandWindow::sharedPanel(); }
};

TEST_F(Keys, ChineseModeTypesCommitsAndLearnsForTheNextSession) {
  typeKeys("nihao");
  EXPECT_EQ(text(), "nihao");
  EXPECT_TRUE(client->marked.found());
  EXPECT_TRUE(window().isPanelVisible());
  // press returns true when the key was handled. Space commits the first candidate, and the strip
  // then shows the committed text.
  EXPECT_TRUE(press(kc::kSpace, " "));
  EXPECT_EQ(text(), "你好");
  EXPECT_FALSE(client->marked.found());
  EXPECT_EQ(stripText(), "你好");

  // The third "shi" candidate, picked with Down twice and Space, comes first next time.
  typeKeys("shi");
  const std::string third = c->candidateList().at(2);
  ASSERT_NE(c->candidateList().front(), third);
  // Two moves down select index 2 and Space commits it, so the next session can show whether the
  // pick was learned.
  EXPECT_TRUE(press(kc::kDownArrow));
  EXPECT_TRUE(press(kc::kDownArrow));
  EXPECT_TRUE(press(kc::kSpace, " "));
  EXPECT_EQ(text(), "你好" + third);
  // Deactivation, draining the save queue and advancing the main loop by a second let the learned
  // order reach the stored data before another client starts its session.
  server->deactivate(client);
  p->save_queue.drain();
  p->main.advance(1);

  auto other = newClient();
  server->activate(other);
  client = other;
  c = controller(other);
  typeKeys("shi");
  EXPECT_EQ(c->candidateList().front(), third);
}

TEST_F(Keys, EnglishModePassesKeysAndControlPChangesNothingThere) {
  button("mode");
  ASSERT_EQ(VLStateInputMode(), 1);
  EXPECT_FALSE(VLStateCnPunct()) << "English turns Chinese punctuation off";
  EXPECT_EQ(panel().button("mode")->view->text, "EN");
  // A false return means the key passed to the client, which typed it itself.
  EXPECT_FALSE(press(us_key('h'), "h"));
  typeKeys("i, there.");
  EXPECT_EQ(text(), "hi, there.");

  // In English mode Control+P is still consumed but leaves the scheme at 0.
  EXPECT_TRUE(press(kKeyP, "\x10", mod::kControl)) << "Control+P is swallowed in every mode";
  EXPECT_EQ(VLStateScheme(), 0);
  EXPECT_EQ(text(), "hi, there.");
}

TEST_F(Keys, ToneMarkedModeComposesDigitsAndCommitsTheMarks) {
  button("mode");
  button("mode");
  ASSERT_EQ(VLStateInputMode(), 2);
  EXPECT_EQ(panel().button("mode")->view->text, "pīnyīn");
  typeKeys("ni3hao3");
  EXPECT_EQ(text(), "ni3hao3");
  EXPECT_EQ(stripText(), "nǐhǎo");
  EXPECT_TRUE(press(kc::kSpace, " "));
  EXPECT_EQ(text(), "nǐhǎo");

  typeKeys("ma1");
  // Switching through English turned Chinese punctuation off, so this button turns it back on
  // before the comma.
  button("punct");
  EXPECT_TRUE(press(kComma, ","));
  EXPECT_EQ(text(), "nǐhǎomā，") << "the comma commits, then goes through the converter";
  EXPECT_TRUE(press(kKeyP, "\x10", mod::kControl));
  EXPECT_EQ(VLStateScheme(), 0) << "no scheme switch out of Chinese mode";
}

TEST_F(Keys, AShiftTapInsertsTheTypedLettersAndSwitchesToEnglishAndBack) {
  typeKeys("nihao");
  // A Shift tap with "nihao" composed inserts the letters as typed, clears the composition and
  // switches to English. The default tap holds Shift for 0.2 s, as the trace shows.
  shiftTap();
  EXPECT_EQ(text(), "nihao");
  EXPECT_FALSE(client->marked.found());
  EXPECT_EQ(c->preedit(), "");
  EXPECT_EQ(VLStateInputMode(), 1);
  EXPECT_EQ(panel().button("mode")->view->text, "EN");
  EXPECT_TRUE(tracedAnything("shift release held=0.200s tap=1"));
  EXPECT_TRUE(tracedAnything("shift tap: mode 0 -> 1"));

  shiftTap(0.7);
  EXPECT_EQ(VLStateInputMode(), 1) << "held too long";

  // A mouse click while Shift is down cancels the pending tap, so the release does not switch
  // modes.
  flags(mod::kShift);
  plat::Event click;
  click.type = plat::EventType::LeftMouseDown;
  p->monitors.deliver_global(click);
  flags(0);
  EXPECT_EQ(VLStateInputMode(), 1) << "a click between press and release";
  EXPECT_TRUE(tracedAnything("shift: mouse activity ended the pending tap"));

  // Shift used to type a capital is not a tap.
  flags(mod::kShift);
  press(us_key('A'), "A", mod::kShift);
  flags(0);
  EXPECT_EQ(VLStateInputMode(), 1) << "Shift for a capital";

  // The monitors see Shift too, when the key went to a window of this process.
  p->monitors.deliver_global(plat::flags_changed(kc::kShift, mod::kShift));
  // A press and release of Shift seen only through the global monitors also count as a tap: they
  // switch back to Chinese, which turns Chinese punctuation back on.
  p->monitors.deliver_global(plat::flags_changed(kc::kShift, 0));
  EXPECT_EQ(VLStateInputMode(), 0);
  EXPECT_TRUE(VLStateCnPunct());
  EXPECT_TRUE(tracedAnything("shift route: active=1 fresh=1 last=1 -> active"));
}

TEST_F(Keys, ControlShiftSpaceCommitsTheWholeSentenceOrPasses) {
  // With nothing composed, Control+Shift+Space passes to the client.
  EXPECT_FALSE(press(kc::kSpace, " ", mod::kControl | mod::kShift)) << "nothing composed";
  typeKeys("nihaoshi");
  EXPECT_TRUE(press(kc::kSpace, " ", mod::kControl | mod::kShift));
  EXPECT_EQ(c->preedit(), "");
  EXPECT_EQ(text().rfind("你好", 0), 0u) << text();
  EXPECT_FALSE(client->marked.found());
  EXPECT_FALSE(front_state().captured.lastCommitRaw) << "the sentence is not captured";
}

TEST_F(Keys, PunctuationAfterACompositionCommitsAndConverts) {
  typeKeys("ni");
  // The comma first commits the composition's first candidate, then is written as a converted
  // comma.
  EXPECT_TRUE(press(kComma, ","));
  EXPECT_EQ(text(), "你，");
  // The first two stops write two full stops; the third replaces them with an ellipsis.
  typeKeys("...");
  EXPECT_EQ(text(), "你，……") << "a third full stop takes the two back";
  // The first quote writes an opening mark and the second a closing one.
  typeKeys("\"\"");
  EXPECT_EQ(text(), "你，……“”") << "quotes pair up";

  VLStateSetCnPunct(false);
  // With Chinese punctuation off the stop is written as typed. Full width then turns the capital
  // and the space into their full-width forms.
  typeKeys(".");
  EXPECT_EQ(text(), "你，……“”.");
  EXPECT_TRUE(press(kc::kSpace, " ", mod::kShift)) << "Shift+Space toggles full width";
  EXPECT_TRUE(VLStateFullWidth());
  typeKeys("A ");
  EXPECT_EQ(text(), "你，……“”.Ａ　");
}

TEST_F(Keys, CompositionKeys) {
  typeKeys("ni");
  EXPECT_TRUE(press(us_key('5'), "5")) << "a digit beyond the list is swallowed";
  EXPECT_EQ(text(), "ni");
  // Arrow keys are handled only while the caret can move: at the end Right passes, and at the
  // start Left passes.
  EXPECT_FALSE(press(kc::kRightArrow)) << "the caret is at the end";
  EXPECT_TRUE(press(kc::kLeftArrow));
  EXPECT_EQ(client->selection, (plat::Range{1, 0}));
  EXPECT_TRUE(press(kc::kHome));
  EXPECT_FALSE(press(kc::kLeftArrow)) << "the caret is at the start";
  EXPECT_TRUE(press(kc::kEnd));
  // kDelete removes the letter before the caret; once the composition is empty it passes, so the
  // client deletes instead.
  EXPECT_TRUE(press(kc::kDelete));
  EXPECT_EQ(text(), "n");
  EXPECT_TRUE(press(kc::kDelete));
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(press(kc::kDelete)) << "nothing composed: the client deletes";

  client->text = u"ab";
  client->selection = {2, 0};
  typeKeys("ni");
  // Escape drops the composition without committing, leaving the client's "ab".
  EXPECT_TRUE(press(kc::kEscape));
  EXPECT_EQ(text(), "ab");
  typeKeys("nihao");
  EXPECT_TRUE(press(kc::kReturn));
  EXPECT_EQ(text(), "abnihao") << "Return commits the letters";
  typeKeys("ni");
  // Option+letter passes to the client and discards the composition rather than committing it.
  EXPECT_FALSE(press(us_key('x'), "≈", mod::kOption)) << "Option+letter passes";
  EXPECT_EQ(c->preedit(), "");
  EXPECT_EQ(text(), "abnihao≈") << "the composition is gone, the client typed the key";
}

TEST_F(Keys, ACapitalWithoutACompositionIsTheClientsUnlessFullWidth) {
  // With nothing composed a Shift capital passes, and the client types it. With full width on, the
  // same key is handled and written as the full-width letter.
  EXPECT_FALSE(press(us_key('A'), "A", mod::kShift));
  EXPECT_EQ(text(), "A");
  EXPECT_EQ(c->preedit(), "");
  button("width");
  EXPECT_TRUE(press(us_key('A'), "A", mod::kShift));
  EXPECT_EQ(text(), "AＡ");
}

TEST_F(Keys, SecureInputPassesEverythingAndRestoresThePanelAfter) {
  typeKeys("ni");
  // While secure input is on, every key passes and the pending composition is dropped. The float
  // panel is hidden until the next key arrives with secure input off.
  p->input_sources.secure_event_input = true;
  EXPECT_FALSE(press(us_key('h'), "h"));
  EXPECT_EQ(c->preedit(), "") << "the composition is discarded";
  EXPECT_EQ(text(), "h");
  EXPECT_FALSE(panel().isPanelVisible());
  EXPECT_FALSE(press(kc::kSpace, " "));
  EXPECT_EQ(text(), "h ");
  EXPECT_TRUE(tracedAnything("secure input: pass-through engaged, composition discarded"));

  p->input_sources.secure_event_input = false;
  EXPECT_TRUE(press(us_key('n'), "n")) << "handled as usual again";
  EXPECT_TRUE(panel().isPanelVisible());
  EXPECT_EQ(c->preedit(), "n");
  EXPECT_TRUE(tracedAnything("secure input: pass-through released, float panel restored"));
}

TEST_F(Keys, TogglesFromThePanelAndTheShortcuts) {
  // Control+P switches the scheme in the shared state, the panel button and the engine together.
  EXPECT_TRUE(press(kKeyP, "\x10", mod::kControl));
  EXPECT_EQ(VLStateScheme(), 1);
  EXPECT_EQ(panel().button("scheme")->view->text, "五笔");
  EXPECT_EQ(vorlen_ime_get_scheme(c->ime()), 1);
  EXPECT_TRUE(press(47, "\x1e", mod::kControl));
  EXPECT_FALSE(VLStateCnPunct());
  EXPECT_EQ(panel().button("punct")->view->text, ",.");
  button("correct");
  EXPECT_FALSE(VLStateCorrect());
  EXPECT_EQ(vorlen_ime_get_correct(c->ime(), 1), 0);
  button("scheme");
  EXPECT_EQ(VLStateScheme(), 0);
  // With the scheme locked, Control+P is still consumed but the scheme does not change.
  VLStateSetSchemeLocked(true);
  EXPECT_TRUE(press(kKeyP, "\x10", mod::kControl));
  EXPECT_EQ(VLStateScheme(), 0) << "a locked scheme stays";

  // Draining the save queue and running due main-loop tasks writes the toggles to the stored user
  // data read back below.
  p->save_queue.drain();
  p->main.run_due();
  auto saved = saved_user_data();
  EXPECT_EQ(vorlen_ime_get_cn_punct(*saved, 1), 0) << "every toggle is saved";
  EXPECT_EQ(vorlen_ime_get_correct(*saved, 1), 0);
}

// Two stops give "ab。。". Moving the caret to offset 2 without a click keeps the run, so the third
// stop writes an ellipsis at the caret but leaves "ab" before it untouched.
TEST_F(Keys, AFullStopTakesBackOnlyTheFullStopsBeforeTheCaretThatItWrote) {
  client->text = u"ab";
  client->selection = {2, 0};
  typeKeys("..");
  EXPECT_EQ(text(), "ab。。");
  // The caret goes back before them without a click: the third stop must not eat "ab".
  client->selection = {2, 0};
  typeKeys(".");
  EXPECT_EQ(text(), "ab……。。");

  // A click in the document forgets the stops typed before it.
  typeKeys("..");
  // The two stops land after the ellipsis. After the click at offset 2, a single stop writes one
  // full stop there, giving "ab。……。。。。".
  client->selection = {2, 0};
  plat::Event click;
  click.type = plat::EventType::LeftMouseDown;
  p->monitors.deliver_global(click);
  typeKeys(".");
  EXPECT_EQ(text(), "ab。……。。。。");

  // So does a new session.
  client->text.clear();
  client->selection = {0, 0};
  typeKeys(" ..");
  // Deactivating and reactivating the same client also forgets the stops, so the third stop here
  // writes a plain full stop.
  server->deactivate(client);
  server->activate(client);
  typeKeys(".");
  EXPECT_EQ(text(), " 。。。");

  // Another client activated before this one's deactivation.
  typeKeys(" ..");
  // A second client activated before the first is deactivated does not inherit the first client's
  // run: its third stop stays a plain full stop.
  auto other = newClient();
  other->text = u"。。";
  other->selection = {2, 0};
  server->activate(other);
  plat::deliver_key(*server, other, plat::typed_key('.'));
  EXPECT_EQ(other->text_utf8(), "。。。");
}

TEST_F(Keys, TheKeyTraceNamesSpecialKeysAndOnlyTheClassOfOthers) {
  typeKeys("ni");
  press(us_key('5'), "5");
  press(kComma, ",");
  press(kc::kReturn);
  std::vector<std::string> keys;
  // Each trace line is cut before " mods", so only the key part is compared: letters, digits and
  // other printable keys appear only as a class, and Return by its key code.
  for (const auto& line : tracedStarting("key "))
    keys.push_back(line.substr(0, line.find(" mods")));
  EXPECT_EQ(keys, (std::vector<std::string>{"key class=letter", "key class=letter",
                                            "key class=digit", "key class=other", "key kc=36"}));
  // No key line carries a "u=" field, so the typed characters themselves never reach the trace.
  for (const auto& line : tracedStarting("key ")) EXPECT_EQ(line.find("u="), line.npos) << line;
}

TEST_F(Keys, AStoredModeWithoutKeysIsChinese) {
  // A stored mode of 7 stays in the engine as stored, but the front end treats it as Chinese, so
  // typing composes.
  save_user_data([](ImeHandle* h) { vorlen_ime_set_mode(h, 7); });
  server->deactivate(client);
  client = newClient();
  server->activate(client);
  c = controller(client);
  ASSERT_EQ(vorlen_ime_get_mode(c->ime(), 0), 7) << "as stored";
  EXPECT_EQ(VLStateInputMode(), 0);
  typeKeys("ni");
  EXPECT_EQ(c->preedit(), "ni");
}

TEST_F(Keys, TypedLettersCommittedWithReturnLearnNothingAgain) {
  typeKeys("ni");
  press(kc::kSpace, " ");
  typeKeys("hao");
  press(kc::kReturn);
  EXPECT_EQ(text(), "你hao");
  // A single "coin: " trace line means the letters committed with Return add no learning of their
  // own.
  EXPECT_EQ(tracedStarting("coin: ").size(), 1u) << "the run of 你 is learned once";
}

TEST_F(Keys, EachToneMarkedCompositionIsARunOfItsOwn) {
  VLStateSetInputMode(2);
  // Each space ends a tone-marked composition, so the contiguous run holds only the last syllable.
  typeKeys("ni3 hao3 ");
  EXPECT_EQ(text(), "nǐhǎo");
  EXPECT_EQ(VorlenController::contiguousCommitRun(), (std::vector<std::string>{"hǎo"}));
}

}  // namespace
