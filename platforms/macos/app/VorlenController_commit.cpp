// The commit pipeline and the captured text: every text the controller commits goes through
// insertCommit (punctuation context, strip, annotation font, insertion, learning of the run,
// saving), and the strip's text follows commits and Chinese selections until the privacy wipe.
#include "VorlenController.h"

#include <algorithm>

#include "VLCapturedText.h"
#include "VLState.h"
#include "VLTrace.h"
#include "VorlenPanelWindow.h"
#include "front_state.h"

namespace {

constexpr std::uint64_t kReadChunk = 8;
constexpr std::uint64_t kExtraReads = 33;

// A unit that starts a run in the annotation font: Han, glyph tags, compatibility ideographs,
// and the high surrogates of U+20000-U+2FFFF.
bool startsAnnotatedRun(char16_t unit) {
  return VLIsHanUnit(unit) || VLIsPuaUnit(unit) || (unit >= 0xF900 && unit <= 0xFAFF) ||
         (unit >= 0xD840 && unit <= 0xD87F);
}

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// Marks that compose with the character before them: combining diacritics ("a" + U+0301),
// variation selectors, and the supplementary variation selectors (U+E0100-U+E01EF).
std::size_t combiningLength(std::u16string_view text, std::size_t at) {
  const char16_t u = text[at];
  if ((u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) ||
      (u >= 0x1DC0 && u <= 0x1DFF) || (u >= 0x20D0 && u <= 0x20FF) ||
      (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F))
    return 1;
  if (u == 0xDB40 && at + 1 < text.size() && text[at + 1] >= 0xDD00 && text[at + 1] <= 0xDDEF)
    return 2;
  return 0;
}

// The end of the composed character sequence that starts at `at`.
std::size_t composedEnd(std::u16string_view text, std::size_t at) {
  std::size_t end = at + 1;
  if (isHighSurrogate(text[at]) && end < text.size() && text[end] >= 0xDC00 && text[end] <= 0xDFFF)
    ++end;
  while (end < text.size()) {
    const std::size_t mark = combiningLength(text, end);
    if (mark == 0) break;
    end += mark;
  }
  return end;
}

void showCaptured(VorlenController& controller, const std::string& text, std::uint64_t location) {
  VLCapturedText& captured = front_state().captured;
  captured.lastCommitRaw = text;
  captured.lastCommitLocation = location;
  VorlenPanelWindow::sharedPanel()->setStripText(text);
  controller.updateStripActions();
  VLArmPrivacyTimer();
}

}  // namespace

// Where a commit about to be inserted will start. It replaces the marked text, so that is
// where it starts when there is one: the caret inside "ni" (location 2 after "ni" typed at 0)
// would make a later strip action replace the wrong character.
std::uint64_t VLCommitLocation(plat::Client* client) {
  if (!client) return plat::kNotFound;
  try {
    if (client->responds_to(plat::ClientCall::MarkedRange)) {
      const plat::Range marked = client->marked_range();
      if (marked.found() && marked.length > 0) return marked.location;
    }
    if (client->responds_to(plat::ClientCall::SelectedRange))
      return client->selected_range().location;
  } catch (const plat::ClientRaised&) {
  }
  return plat::kNotFound;
}

void VLInsertText(plat::Client& client, const plat::AttributedText& text, plat::Range replacement) {
  try {
    client.insert_text(text, replacement);
  } catch (const plat::ClientRaised&) {
  }
}

void VorlenController::insertCommit(const std::string& text, plat::Client* client, bool record) {
  // A commit ends any pairing of quotes or brackets: the next "“" opens afresh.
  vorlen_punct_reset();
  if (text.empty()) {
    if (client) {
      try {
        client->set_marked_text(plat::AttributedText{}, {0, 0}, plat::Range{});
      } catch (const plat::ClientRaised&) {
      }
    }
    return;
  }
  recordCommit(text, client, record);
  // The typed letters (Return) and the whole sentence are not captured: the strip drops the
  // preview it showed while composing ("你好" for "nihao") and goes back to what was captured.
  if (!record) showCapturedOnStrip();
  if (client) {
    auto attributed = attributedCommitText(text, client);
    VLInsertText(*client, attributed ? *attributed : plat::AttributedText{plat::to_utf16(text), {}},
                 plat::Range{});
  }
  // The whole run so far is learned again at each recorded commit: "你" then "好" from one
  // composition teaches "你" and then "你好". An unrecorded commit is no part of the run, and
  // learning the run again for it would count its words twice.
  const std::vector<std::string> run = record ? contiguousCommitRun() : std::vector<std::string>();
  if (!run.empty() && _ime) {
    std::string learning, joined;
    for (const std::string& piece : run) {
      learning += piece + "\n";
      joined += piece;
    }
    const bool accepted = vorlen_ime_learn_sequence_immediate(_ime.get(), learning.c_str()) != 0;
    VLTrace("coin: session=%ld pieces=%lu joined=%lu units -> %@",
            front_state().captured.preeditSession, run.size(), VLUtf16Length(joined),
            accepted ? "COLLECTED" : "refused");
  }
  persistUserData();
}

void VorlenController::recordCommit(const std::string& text, plat::Client* client,
                                    bool updateStrip) {
  if (!updateStrip) return;
  const std::uint64_t location = VLCommitLocation(client);
  VLCapturedText& captured = front_state().captured;
  captured.recentOutput.push_back(text);
  captured.recentOutputSession.push_back(captured.preeditSession);
  while (captured.recentOutput.size() > kRecentOutputMax) {
    captured.recentOutput.erase(captured.recentOutput.begin());
    captured.recentOutputSession.erase(captured.recentOutputSession.begin());
  }
  showCaptured(*this, text, location);
}

std::optional<plat::AttributedText> VorlenController::attributedCommitText(const std::string& text,
                                                                           plat::Client* client) {
  const std::string clientClass = client ? client->class_name : "(nil client)";
  std::string reason;
  if (!VLStateCorrect())
    reason = "纠音关";
  else if (text.empty())
    reason = "empty";
  else if (!client || !client->is_text_view)
    reason = plat::format("not-NSTextView(%@)", clientClass);
  else if (!(client->font_size > 0))
    reason = "no-doc-font-size";
  else if (!plat::font_named(kVorlenFontPostScriptName, client->font_size))
    reason = "font-unregistered";

  // Traced when the decision changes, not at every commit.
  const std::string signature = (reason.empty() ? "attr-yes" : reason) + "|" + clientClass;
  VLCapturedText& captured = front_state().captured;
  if (captured.lastAttrSignature != signature) {
    captured.lastAttrSignature = signature;
    VLTrace("commit font attr: %@ client=%@",
            reason.empty() ? "attributed (Selmaru font attached)" : reason, clientClass);
  }
  if (!reason.empty()) return std::nullopt;

  plat::AttributedText attributed{plat::to_utf16(text), {}};
  const std::u16string_view units = attributed.text;
  const plat::FontRef font{kVorlenFontPostScriptName, client->font_size};
  std::size_t i = 0;
  while (i < units.size()) {
    if (!startsAnnotatedRun(units[i])) {
      i = isHighSurrogate(units[i]) ? composedEnd(units, i) : i + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < units.size() && startsAnnotatedRun(units[i])) i = composedEnd(units, i);
    attributed.runs.push_back({{start, i - start}, font});
  }
  if (attributed.runs.empty()) return std::nullopt;
  return attributed;
}

std::vector<std::string> VorlenController::contiguousCommitRun() {
  // recordCommit and clearCapturedText keep the two lists the same length.
  const VLCapturedText& captured = front_state().captured;
  const std::vector<std::int64_t>& sessions = captured.recentOutputSession;
  std::size_t start = sessions.size();
  while (start > 0 && sessions[start - 1] == sessions.back()) --start;
  return {captured.recentOutput.begin() + std::ptrdiff_t(start), captured.recentOutput.end()};
}

bool VorlenController::syncSelectionToStrip() {
  if (!_ime || !preedit().empty()) return false;
  auto target = client.lock();
  if (!target || !target->responds_to(plat::ClientCall::SelectedRange)) return false;
  plat::Range range;
  try {
    range = target->selected_range();
  } catch (const plat::ClientRaised&) {
    return false;
  }
  if (!range.found() || range.length == 0) return false;
  const auto text = clientTextForRange(range.location, range.length, *target);
  if (!text || text->empty() || hanziCpsIn(*text).empty()) return false;
  showCaptured(*this, plat::to_utf8(*text), range.location);
  return true;
}

void VorlenController::showCapturedOnStrip() {
  const auto& captured = front_state().captured.lastCommitRaw;
  VorlenPanelWindow::sharedPanel()->setStripText(captured ? *captured : "");
  updateStripActions();
}

std::optional<std::u16string> VorlenController::clientTextForRange(std::uint64_t location,
                                                                   std::uint64_t length,
                                                                   plat::Client& client) {
  if (!client.responds_to(plat::ClientCall::AttributedSubstring)) return std::nullopt;
  // Small reads with a bounded count: a client that answers slowly or in pieces cannot hold
  // up the key that asked.
  std::u16string collected;
  std::uint64_t chunk = kReadChunk;
  std::uint64_t remaining = length;
  for (std::uint64_t requests = 0; remaining > 0 && requests < length + kExtraReads; ++requests) {
    const std::uint64_t ask = std::min(chunk, remaining);
    std::optional<plat::AttributedText> answer;
    try {
      answer = client.attributed_substring({location, ask});
    } catch (const plat::ClientRaised&) {
      break;
    }
    if (answer && !answer->text.empty()) {
      const std::uint64_t got = std::min<std::uint64_t>(answer->text.size(), remaining);
      collected.append(answer->text, 0, got);
      location += got;
      remaining -= got;
      chunk = kReadChunk;
    } else {
      if (chunk < 2) break;
      chunk /= 2;
    }
  }
  return collected;
}

std::vector<std::uint32_t> VorlenController::hanziCpsIn(std::u16string_view text) {
  std::vector<std::uint32_t> cps;
  for (char16_t unit : text) {
    if (VLIsHanUnit(unit)) {
      cps.push_back(unit);
    } else if (VLIsPuaUnit(unit)) {
      const auto& map = puaToCpMap();
      if (auto it = map.find(unit); it != map.end()) cps.push_back(it->second);
    }
  }
  return cps;
}

const std::unordered_map<std::uint32_t, std::uint32_t>& VorlenController::puaToCpMap() {
  VLCapturedText& captured = front_state().captured;
  captured.puaToCpOnce.call([&captured] {
    if (auto path = plat::platform().bundle.path_for_resource("index", "json"))
      captured.puaToCp = VLReadPuaToCp(*path);
  });
  return captured.puaToCp;
}
