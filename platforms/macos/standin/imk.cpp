// The in-memory client's text semantics, controller sessions and key delivery.
#include "imk.h"

#include <algorithm>

namespace plat {

// Only `unanswered` decides the answer. A call listed only in `raising` still reports that it
// responds.
bool Client::responds_to(ClientCall call) const {
  return !unanswered.contains(call);
}

void Client::check(ClientCall call) const {
  // An unanswered call is reported before a raising one, with a different message. Every protocol
  // call runs this check before it touches any state.
  if (unanswered.contains(call)) throw ClientRaised("unrecognized client call");
  if (raising.contains(call)) throw ClientRaised("client raised");
}

// Replaces `range` (clamped to the document) by `with`, keeping fonts parallel to units.
void Client::replace(Range range, const AttributedText& with) {
  // Resizing `unit_fonts` to match `text` first keeps their indices aligned even when a test set
  // `text` directly. The range is then clamped: with 5 units and range {3, 10}, start is 3 and len
  // is 2. Run units beyond `with.text` are ignored, and units no run covers get an empty name,
  // which means the default font.
  unit_fonts.resize(text.size());
  std::size_t start = std::min<std::uint64_t>(range.location, text.size());
  std::size_t len = std::min<std::uint64_t>(range.length, text.size() - start);
  text.replace(start, len, with.text);
  std::vector<FontRef> fonts(with.text.size());
  for (const auto& run : with.runs)
    for (std::uint64_t i = run.range.location; i < run.range.end() && i < fonts.size(); ++i)
      fonts[i] = run.font;
  unit_fonts.erase(unit_fonts.begin() + static_cast<std::ptrdiff_t>(start),
                   unit_fonts.begin() + static_cast<std::ptrdiff_t>(start + len));
  unit_fonts.insert(unit_fonts.begin() + static_cast<std::ptrdiff_t>(start), fonts.begin(),
                    fonts.end());
}

// The marked text replaces `replacement` when it is found, else the marked text when there
// is one, else the selection. An empty marked text unmarks.
void Client::set_marked_text(const AttributedText& t, Range sel, Range replacement) {
  check(ClientCall::SetMarkedText);
  Range target = replacement.found() ? replacement : marked.found() ? marked : selection;
  if (target.location > text.size()) target = {text.size(), 0};
  replace(target, t);
  std::uint64_t start = target.location;
  marked = t.text.empty() ? Range{} : Range{start, t.text.size()};
  marked_highlights = t.marks;
  // `sel` is relative to the marked text. When it is not found it starts at 0, and both ends are
  // clamped to the marked text. For example, "abc" marked at 4 with sel {1, 5} gives loc 1 and len
  // min(5, 2) = 2, so the selection is {5, 2}.
  std::uint64_t loc = std::min<std::uint64_t>(sel.found() ? sel.location : 0, t.text.size());
  std::uint64_t len = std::min<std::uint64_t>(sel.length, t.text.size() - loc);
  selection = {start + loc, len};
}

// Inserted text replaces `replacement` when found, else the marked text, else the selection;
// the caret ends after it and nothing stays marked.
void Client::insert_text(const AttributedText& t, Range replacement) {
  check(ClientCall::InsertText);
  Range target = replacement.found() ? replacement : marked.found() ? marked : selection;
  if (target.location > text.size()) target = {text.size(), 0};
  replace(target, t);
  marked = Range{};
  marked_highlights.clear();
  // The caret goes right after the inserted text. An empty insertion therefore only deletes the
  // target and leaves the caret where it was.
  selection = {target.location + t.text.size(), 0};
}

Range Client::selected_range() {
  check(ClientCall::SelectedRange);
  return selection;
}

Range Client::marked_range() {
  check(ClientCall::MarkedRange);
  return marked;
}

std::optional<AttributedText> Client::attributed_substring(Range range) {
  check(ClientCall::AttributedSubstring);
  // A location equal to the document length is allowed and yields empty text.
  if (!range.found() || range.location > text.size()) return std::nullopt;
  // The limit applies first, then the overrun is added, then the result is clipped to the
  // document. With 10 units, range {2, 6}, limit 4 and overrun 1, len goes 4, then 5, then min(5,
  // 8) = 5, so units 2 to 6 are returned.
  std::uint64_t len = std::min<std::uint64_t>(range.length, substring_limit);
  len = std::min<std::uint64_t>(len + substring_overrun, text.size() - range.location);
  AttributedText out;
  out.text = text.substr(range.location, len);
  // Each stored run is cut to the returned span and moved to be relative to its start.
  for (const auto& run : font_runs()) {
    std::uint64_t a = std::max(run.range.location, range.location);
    std::uint64_t b = std::min(run.range.end(), range.location + len);
    if (a < b) out.runs.push_back({{a - range.location, b - a}, run.font});
  }
  return out;
}

std::optional<FontRef> Client::attributes_at(std::uint64_t index, Rect* line_rect_out) {
  check(ClientCall::AttributesAtIndex);
  // The line rectangle moves right by one unit advance per unit, with the index clamped to the
  // document end. With the defaults, index 3 gives x = 100 + 3 × 8 = 124. The result always holds
  // a value: the unit's own font when it has a name, else `default_font`.
  if (line_rect_out) {
    *line_rect_out = line_rect;
    line_rect_out->origin.x +=
        unit_advance * static_cast<double>(std::min<std::uint64_t>(index, text.size()));
  }
  if (index < unit_fonts.size() && !unit_fonts[index].name.empty()) return unit_fonts[index];
  return default_font;
}

std::vector<FontRun> Client::font_runs() const {
  std::vector<FontRun> runs;
  // Neighbouring units with the same named font join one run. An unnamed unit breaks the run. Only
  // indices present in both `text` and `unit_fonts` are read.
  for (std::size_t i = 0; i < unit_fonts.size() && i < text.size(); ++i) {
    if (unit_fonts[i].name.empty()) continue;
    if (!runs.empty() && runs.back().range.end() == i && runs.back().font == unit_fonts[i])
      ++runs.back().range.length;
    else
      runs.push_back({{i, 1}, unit_fonts[i]});
  }
  return runs;
}

// The clause is always 0 and the range is not used; only the style picks the underline.
MarkAttributes InputController::mark_for_style(int style, Range) const {
  // Selected segments are drawn with a thick underline, the others with a single one.
  bool selected = style == kStyleSelectedRawText || style == kStyleSelectedConvertedText;
  return MarkAttributes{selected ? 2 : 1, 0};
}

// Sessions are keyed by the client's address and created once. A missing factory, or a factory
// that returns null, caches nothing, so the next call tries again. The controller is given
// back-pointers to this server and to the client.
std::shared_ptr<InputController> Server::session(const std::shared_ptr<Client>& client) {
  auto it = sessions.find(client.get());
  if (it != sessions.end()) return it->second;
  if (!factory) return nullptr;
  auto controller = factory(*this, client);
  if (!controller) return nullptr;
  controller->server = this;
  controller->client = client;
  sessions.emplace(client.get(), controller);
  return controller;
}

void Server::activate(const std::shared_ptr<Client>& client) {
  auto c = session(client);
  if (c && c->activate) c->activate(*client);
}

void Server::deactivate(const std::shared_ptr<Client>& client) {
  auto c = session(client);
  if (c && c->deactivate) c->deactivate(*client);
}

void Server::end_session(const Client& client) {
  // Erasing drops only the map's reference, so the controller lives on while something else still
  // holds it.
  sessions.erase(&client);
}

bool deliver_key(Server& server, const std::shared_ptr<Client>& client, const Event& event) {
  auto controller = server.session(client);
  // The controller sees every event first. Only a KeyDown it did not take, without Command or
  // Control, falls through to the default action. From here on the result is always false, even
  // when the client's text changes.
  if (controller && controller->handle_event && controller->handle_event(event, *client))
    return true;
  if (event.type != EventType::KeyDown) return false;
  if (event.modifier_flags & (modifier::kCommand | modifier::kControl)) return false;
  Client& c = *client;
  if (event.key_code == keycode::kDelete) {
    Range r = c.selection;
    // With an empty selection, Delete removes the one unit before the caret, and at location 0 it
    // removes nothing. Deleting goes through insert_text, so it runs the InsertText check, may
    // throw ClientRaised, and clears any marked text.
    if (r.length == 0 && r.location > 0 && r.location <= c.text.size()) r = {r.location - 1, 1};
    if (r.length > 0) c.insert_text({}, r);
    return false;
  }
  // Every unit must be at least 0x20, must not be DEL, and must lie outside U+F700–U+F8FF, the
  // private-use range the platform uses for arrow and function keys.
  bool printable = !event.characters.empty() &&
                   std::all_of(event.characters.begin(), event.characters.end(), [](char16_t u) {
                     return u >= 0x20 && u != 0x7F && (u < 0xF700 || u > 0xF8FF);
                   });
  // A replacement that is not found makes the typed text replace the marked text if there is one,
  // else the selection.
  if (printable) c.insert_text({event.characters, {}}, Range{});
  return false;
}

}  // namespace plat
