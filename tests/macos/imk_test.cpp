// The in-memory client's text semantics, partial and raising clients, controller sessions
// and key delivery.
#include "imk.h"

#include <gtest/gtest.h>

#include "platform.h"

namespace {

using plat::AttributedText;
using plat::Client;
using plat::ClientCall;
using plat::Range;

// A value-initialised Range serves as no marked range, no replacement range, and a range that
// attributed_substring cannot find.
constexpr Range kNone{};

// Client text and ranges count UTF-16 units, so the UTF-8 input is converted first. An empty run
// list means the text carries no font.
AttributedText plain(std::string_view s) {
  return {plat::to_utf16(s), {}};
}

// Ranges are {location, length} in UTF-16 units. In "mark at caret", "ni" goes in at caret 1 of
// "ab", giving "anib" with marked {1,2}. The selection {2,0} inside the marked text puts the caret
// at 1+2=3. In "mark with replacement range", {0,2} swaps "ab" for "x". The empty mark removes
// "ni" and leaves the caret at the marked start, 1.
TEST(Client, MarkedTextAndInsertion) {
  enum Op { Mark, Insert };
  struct Case {
    const char* name;
    std::string text;
    Range selection;
    Range marked;
    Op op;
    std::string with;
    Range sel_in_marked;
    Range replacement;
    std::string want_text;
    Range want_selection;
    Range want_marked;
  } cases[] = {
      {"mark at caret", "ab", {1, 0}, kNone, Mark, "ni", {2, 0}, kNone, "anib", {3, 0}, {1, 2}},
      {"mark replaces marked",
       "anib",
       {3, 0},
       {1, 2},
       Mark,
       "nih",
       {3, 0},
       kNone,
       "anihb",
       {4, 0},
       {1, 3}},
      {"mark replaces selection",
       "abcd",
       {1, 2},
       kNone,
       Mark,
       "x",
       {1, 0},
       kNone,
       "axd",
       {2, 0},
       {1, 1}},
      {"mark with replacement range",
       "abcd",
       {4, 0},
       kNone,
       Mark,
       "x",
       {0, 1},
       {0, 2},
       "xcd",
       {0, 1},
       {0, 1}},
      {"empty mark unmarks", "anib", {3, 0}, {1, 2}, Mark, "", {0, 0}, kNone, "ab", {1, 0}, kNone},
      {"insert replaces marked",
       "anib",
       {3, 0},
       {1, 2},
       Insert,
       "你",
       {},
       kNone,
       "a你b",
       {2, 0},
       kNone},
      {"insert at caret", "ab", {2, 0}, kNone, Insert, "中文", {}, kNone, "ab中文", {4, 0}, kNone},
      {"insert with replacement range",
       "你好",
       {2, 0},
       kNone,
       Insert,
       "您",
       {},
       {0, 1},
       "您好",
       {1, 0},
       kNone},
      {"insert astral counts two units",
       "",
       {0, 0},
       kNone,
       Insert,
       "\xF0\xA0\x80\x80",
       {},
       kNone,
       "\xF0\xA0\x80\x80",
       {2, 0},
       kNone},
      {"selection beyond the end",
       "ab",
       {9, 0},
       kNone,
       Insert,
       "c",
       {},
       kNone,
       "abc",
       {3, 0},
       kNone},
  };
  // Each case gets a new client, so no selection or marked range carries over from the case before
  // it.
  for (const auto& c : cases) {
    Client client;
    client.text = plat::to_utf16(c.text);
    client.selection = c.selection;
    client.marked = c.marked;
    if (c.op == Mark)
      client.set_marked_text(plain(c.with), c.sel_in_marked, c.replacement);
    else
      client.insert_text(plain(c.with), c.replacement);
    EXPECT_EQ(client.text_utf8(), c.want_text) << c.name;
    EXPECT_EQ(client.selected_range(), c.want_selection) << c.name;
    EXPECT_EQ(client.marked_range(), c.want_marked) << c.name;
  }
}

// "ab" puts the caret at 2, so the run {0,2} of the inserted text lands at {2,2}. Typing "!" at 1
// shifts it to {3,2} in "a!b中文x". The substring {2,3} is "b中文", and inside it the run becomes
// {1,2}. The line origin advances by one unit_advance per UTF-16 unit.
TEST(Client, KeepsFontRunsOfInsertedText) {
  Client client;
  client.insert_text(plain("ab"), kNone);
  AttributedText han{u"中文x", {{{0, 2}, {"Selmaru-Pinyin-Kai-Simplified", 13}}}};
  client.insert_text(han, kNone);
  client.insert_text(plain("!"), Range{1, 0});  // typing before the run shifts it
  std::vector<plat::FontRun> want{{{3, 2}, {"Selmaru-Pinyin-Kai-Simplified", 13}}};
  EXPECT_EQ(client.font_runs(), want);
  auto sub = client.attributed_substring({2, 3});
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->text, u"b中文");
  ASSERT_EQ(sub->runs.size(), 1u);
  EXPECT_EQ(sub->runs[0].range, (Range{1, 2}));
  plat::Rect line;
  EXPECT_EQ(client.attributes_at(3, &line)->name, "Selmaru-Pinyin-Kai-Simplified");
  EXPECT_EQ(client.attributes_at(0, nullptr)->name, client.default_font.name);
  EXPECT_DOUBLE_EQ(line.origin.x, client.line_rect.origin.x + 3 * client.unit_advance);
}

// With substring_limit 3, a request for {2,8} answers only three units. A request that starts at
// 11 in a ten-unit text gets nothing.
TEST(Client, AnswersPartiallyNotAtAllOrRaises) {
  Client client;
  client.text = u"一二三四五六七八九十";
  client.substring_limit = 3;
  EXPECT_EQ(client.attributed_substring({2, 8})->text, u"三四五") << "partial";
  EXPECT_FALSE(client.attributed_substring({11, 1})) << "beyond the end";
  EXPECT_FALSE(client.attributed_substring(kNone)) << "not found";

  // An unanswered call says it does not respond and throws if called anyway. A raising call claims
  // to respond but throws.
  client.unanswered.insert(ClientCall::SelectedRange);
  EXPECT_FALSE(client.responds_to(ClientCall::SelectedRange));
  EXPECT_THROW(client.selected_range(), plat::ClientRaised) << "unanswered call";

  client.raising.insert(ClientCall::AttributesAtIndex);
  EXPECT_TRUE(client.responds_to(ClientCall::AttributesAtIndex));
  EXPECT_THROW(client.attributes_at(0, nullptr), plat::ClientRaised) << "raising call";
}

// A controller that takes plain lower-case letters as composition and passes everything else.
struct Composer {
  // The letters taken so far. Each key resets the marked text to all of them, with the caret at
  // their end.
  std::string typed;
  static std::shared_ptr<plat::InputController> make(std::shared_ptr<Composer> owner) {
    auto c = std::make_shared<plat::InputController>();
    // The callback holds only a weak reference. Once the owner is released, lock fails and every
    // key is passed on to the client.
    std::weak_ptr<Composer> weak = owner;
    c->handle_event = [weak](const plat::Event& e, Client& client) {
      auto self = weak.lock();
      // Any modifier, more than one character, or anything outside a to z is left to the client's
      // default action.
      if (!self || e.modifier_flags != 0 || e.characters.size() != 1 || e.characters[0] < u'a' ||
          e.characters[0] > u'z')
        return false;
      self->typed += static_cast<char>(e.characters[0]);
      client.set_marked_text(plain(self->typed), {self->typed.size(), 0}, kNone);
      return true;
    };
    return c;
  }
};

TEST(Server, OneControllerPerClientAndKeysReachTheClientWhenNotTaken) {
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  std::vector<std::shared_ptr<Composer>> owners;
  // The server builds controllers through the class named in the bundle info. Each factory call
  // pushes a new Composer, so owners.size() counts the controllers that were created.
  p.bundle.info[plat::kControllerClassKey] = "TestController";
  p.controller_classes["TestController"] = [&](plat::Server&, const std::shared_ptr<Client>&) {
    owners.push_back(std::make_shared<Composer>());
    return Composer::make(owners.back());
  };
  auto server = plat::create_server("Test_Connection", "com.example.test");
  ASSERT_TRUE(server);
  auto a = std::make_shared<Client>();
  auto b = std::make_shared<Client>();
  // Asking twice for the same client returns one session, so two clients give exactly two factory
  // calls.
  EXPECT_EQ(server->session(a), server->session(a));
  EXPECT_NE(server->session(a), server->session(b));
  EXPECT_EQ(owners.size(), 2u);

  EXPECT_TRUE(plat::deliver_key(*server, a, plat::key_down(45, "n")));
  EXPECT_TRUE(plat::deliver_key(*server, a, plat::key_down(34, "i")));
  EXPECT_EQ(a->text_utf8(), "ni");
  EXPECT_EQ(a->marked_range(), (Range{0, 2}));
  // The controller leaves each of these keys to client b. "1" and "2" are typed, Delete erases the
  // "2", and Command-C inserts nothing.
  EXPECT_FALSE(plat::deliver_key(*server, b, plat::key_down(18, "1")));
  EXPECT_FALSE(plat::deliver_key(*server, b, plat::key_down(19, "2")));
  EXPECT_FALSE(plat::deliver_key(*server, b, plat::key_down(plat::keycode::kDelete, "\x7f")));
  EXPECT_FALSE(plat::deliver_key(*server, b, plat::key_down(8, "c", plat::modifier::kCommand)));
  EXPECT_EQ(b->text_utf8(), "1") << "typed, erased, and a shortcut that types nothing";

  // Client a still holds the marked "ni" at this point.
  owners[0].reset();  // the front-end object is gone: its callback does nothing
  EXPECT_FALSE(plat::deliver_key(*server, a, plat::key_down(7, "x")));
  EXPECT_EQ(a->text_utf8(), "x") << "typed text replaces the orphaned marked text";

  // Only a's session goes, and b's remains.
  server->end_session(*a);
  EXPECT_EQ(server->sessions.size(), 1u);
}

TEST(Server, RefusedWithoutAConnectionName) {
  auto& p = plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  // An empty connection name is refused. With refuse_servers set, even a valid name is refused.
  EXPECT_FALSE(plat::create_server("", "com.example.test"));
  EXPECT_TRUE(plat::create_server("c", "com.example.test"));
  p.refuse_servers = true;
  EXPECT_FALSE(plat::create_server("c", "com.example.test"));
}

TEST(EventMonitors, LocalMonitorsMaySwallowGlobalOnesOnlyWatch) {
  plat::EventMonitors m;
  int global_seen = 0;
  EXPECT_EQ(plat::mask_of(plat::EventType::FlagsChanged), 4096u);
  // The count of 2 below shows that the left down and the scroll match this mask, and the left up
  // and the key down do not.
  const plat::EventMask mouse_activity = 0x240004A;  // downs, left drag, scroll wheel
  auto g = m.add_global(mouse_activity, [&](const plat::Event&) { ++global_seen; });
  m.add_local(plat::mask_of(plat::EventType::FlagsChanged),
              [](const plat::Event& e) -> std::optional<plat::Event> {
                // Returning nullopt swallows the event, and deliver_local then reports false.
                // Returning the event lets it through.
                if (e.modifier_flags & plat::modifier::kShift) return std::nullopt;
                return e;
              });
  EXPECT_FALSE(m.deliver_local(plat::flags_changed(plat::keycode::kShift, plat::modifier::kShift)));
  EXPECT_TRUE(m.deliver_local(plat::flags_changed(plat::keycode::kShift, 0)));
  EXPECT_TRUE(m.deliver_local(plat::key_down(0, "a"))) << "no monitor for key down";
  plat::Event click;
  click.type = plat::EventType::LeftMouseDown;
  // Global monitors only watch: deliver_global gives back no result, and each matching event is
  // counted.
  m.deliver_global(click);
  click.type = plat::EventType::ScrollWheel;
  m.deliver_global(click);
  click.type = plat::EventType::LeftMouseUp;
  m.deliver_global(click);
  m.deliver_global(plat::key_down(0, "a"));
  EXPECT_EQ(global_seen, 2);
  m.remove(g);
  // The local monitor is the one left after the global one is removed.
  EXPECT_EQ(m.count(), 1u);
}

TEST(TextInputSources, SelectingASourcePostsTheChangeNotice) {
  plat::NotificationCenter distributed;
  plat::TextInputSources sources;
  std::vector<std::optional<std::string>> seen;
  // The observer reads sources.current, so select must update it before posting. An InputSource
  // with no id is recorded as nullopt.
  distributed.add_observer(plat::kSelectedKeyboardInputSourceChanged, nullptr,
                           [&](const plat::Notification&) { seen.push_back(sources.current->id); });
  sources.select(plat::InputSource{"com.example.keylayout.ABC"}, distributed);
  sources.select(plat::InputSource{}, distributed);
  EXPECT_EQ(seen,
            (std::vector<std::optional<std::string>>{"com.example.keylayout.ABC", std::nullopt}));
}

}  // namespace
