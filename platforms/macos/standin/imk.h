// Input-method server, input controllers and the client text protocol, with an in-memory
// client application so the front end runs and is tested without a host application.
// Client positions are UTF-16 units. A client query that "raises" throws ClientRaised; the
// front end catches it around every client call that may raise.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "events.h"
#include "foundation.h"

namespace plat {

// The client calls the front end makes; a client may not answer some of them.
enum class ClientCall {
  SetMarkedText,
  InsertText,
  SelectedRange,
  MarkedRange,
  AttributedSubstring,
  AttributesAtIndex,
};

struct ClientRaised : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A font as text attributes carry it: PostScript name and point size.
struct FontRef {
  std::string name;
  double size = 0;
  bool operator==(const FontRef&) const = default;
};

struct FontRun {
  Range range;
  FontRef font;
  bool operator==(const FontRun&) const = default;
};

// Marked-text highlight attributes: underline thickness (1 single, 2 thick) and the clause.
struct MarkAttributes {
  int underline = 1;
  int clause = 0;
  bool operator==(const MarkAttributes&) const = default;
};

struct MarkRun {
  Range range;
  MarkAttributes attributes;
  bool operator==(const MarkRun&) const = default;
};

// Text with font runs; runs not covering a unit leave it in the client's own font. Marked
// text also carries its highlight runs.
struct AttributedText {
  std::u16string text;
  std::vector<FontRun> runs;
  std::vector<MarkRun> marks = {};
};

// Highlight styles as the controller is asked for them.
inline constexpr int kStyleRawText = 2;
inline constexpr int kStyleSelectedRawText = 3;
inline constexpr int kStyleConvertedText = 4;
inline constexpr int kStyleSelectedConvertedText = 5;

// One text field of a client application, held in memory. Tests and programs set its
// fields directly; the front end uses only the protocol calls below.
struct Client {
  std::string bundle_id = "com.example.textedit";
  std::string class_name = "DemoTextField";
  bool is_text_view = false;  // a text view (or subclass) that reports a font size
  double font_size = 0;
  FontRef default_font{"Helvetica", 13};

  std::u16string text;
  Range selection{0, 0};
  Range marked;                            // not found when nothing is marked
  std::vector<MarkRun> marked_highlights;  // of the marked text, as last set
  std::vector<FontRef> unit_fonts;         // parallel to `text`; empty name: default font

  // Line geometry for attributes_at: the line's rectangle on screen (origin bottom left)
  // and the advance of one unit.
  Rect line_rect{{100, 500}, {0, 18}};
  double unit_advance = 8;

  std::set<ClientCall> unanswered;         // responds_to answers false; calling raises
  std::set<ClientCall> raising;            // answers, but every call raises
  std::size_t substring_limit = SIZE_MAX;  // answers at most this many units per query
  std::size_t substring_overrun = 0;       // answers this many units more than asked, if any

  // Protocol.
  bool responds_to(ClientCall call) const;
  void set_marked_text(const AttributedText& text, Range selection_in_marked, Range replacement);
  void insert_text(const AttributedText& text, Range replacement);
  Range selected_range();
  Range marked_range();
  // Nothing for a range that starts beyond the document.
  std::optional<AttributedText> attributed_substring(Range range);
  // The font at `index` and the line rectangle of that unit.
  std::optional<FontRef> attributes_at(std::uint64_t index, Rect* line_rect_out);

  // Helpers for tests and the default key action.
  std::string text_utf8() const { return to_utf8(text); }
  std::vector<FontRun> font_runs() const;

 private:
  void check(ClientCall call) const;
  void replace(Range range, const AttributedText& with);
};

struct Server;

// One controller per client input session. The front end supplies the behaviour as
// callbacks; a callback holds its owner weakly and does nothing once the owner is gone.
struct InputController {
  Server* server = nullptr;
  std::weak_ptr<Client> client;

  std::function<void(Client&)> activate;
  std::function<void(Client&)> deactivate;
  std::function<bool(const Event&, Client&)> handle_event;  // true: the key was taken
  std::function<std::vector<std::u16string>(Client&)> candidates;
  std::function<void(Client&)> commit_composition;

  MarkAttributes mark_for_style(int style, Range range) const;
};

using ControllerFactory =
    std::function<std::shared_ptr<InputController>(Server&, const std::shared_ptr<Client>&)>;

// The input-method server of one connection. It makes one controller per client session,
// with the factory registered for the controller class named in the bundle.
struct Server {
  std::string connection_name;
  std::string bundle_id;
  ControllerFactory factory;
  std::map<const Client*, std::shared_ptr<InputController>> sessions;

  // The session's controller, created on first use; null without a factory.
  std::shared_ptr<InputController> session(const std::shared_ptr<Client>& client);
  void activate(const std::shared_ptr<Client>& client);
  void deactivate(const std::shared_ptr<Client>& client);
  // The client went away: its controller is released.
  void end_session(const Client& client);
};

// Delivers a key as the system does: the session's controller first; when it does not take
// the key, the client's default action (printable text is typed, Delete erases backwards).
// Returns whether the controller took it.
bool deliver_key(Server& server, const std::shared_ptr<Client>& client, const Event& event);

}  // namespace plat
