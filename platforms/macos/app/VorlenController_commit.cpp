// The commit pipeline: every text the controller commits into a client goes through here, so
// that insertion, the punctuation context and the saving of what was learned stay together.
#include "VorlenController.h"

void VorlenController::insertCommit(const std::string& text, plat::Client* client, bool) {
  // A commit ends any pairing of quotes or brackets: the next "“" opens afresh.
  vorlen_punct_reset();
  if (!client) return;
  try {
    if (text.empty()) {
      client->set_marked_text(plat::AttributedText{}, {0, 0}, plat::Range{});
      return;
    }
    client->insert_text(plat::AttributedText{plat::to_utf16(text), {}, {}}, plat::Range{});
  } catch (const plat::ClientRaised&) {
  }
  persistUserData();
}
