// op_results_score_multiplayer: the score rows and their tap flag.
#include "overlays/op_results_score_multiplayer.h"

#include "base/core/kt_log.h"
#include "framework/network/network_messaging.h"
#include "overlays/overlay_helpers.h"
#include "ui/controls/ui_control_children.h"

// Shows a title and four score rows, and notes a tap made while the page is active and no network
// session is running. The row control gathers its children by id as they are registered, and
// activate writes the texts through each row into them. Rows are looked up by a cast on every use,
// so a slot that is empty or holds another class gets no texts. The rows' strings have to be
// emptied before the base shuts down.
OVERLAY_DEFINE_TYPE(OP_ResultsScoreMultiplayer);

namespace {
// Same order as the Child enum: the slot found in this list is also the index into m_children and
// m_texts.
const char* const kScorePillChildNames[UiResultsScorePill::kChildren] = {"position", "player_name", "player_id", "time_score"};

// Same order as the Control enum, title first and then the rows, since m_controls is read with
// those values.
const UiPageName kScoreChildren[OP_ResultsScoreMultiplayer::kControls] = {
    uiPageName("title"), uiPageName("results_score_pill[0]"), uiPageName("results_score_pill[1]"),
    uiPageName("results_score_pill[2]"), uiPageName("results_score_pill[3]")};
} // namespace

void UiResultsScorePill::registerChild(uint32_t id, UiControl* child) {
  // A negative slot means the id is none of the four names; that child is left unbound.
  const int32_t slot = ui_children::slotOf(kScorePillChildNames, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

void UiResultsScorePill::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  for (UiControl* child : m_children) ui_children::show(child, shown != 0);
}

void UiResultsScorePill::setChildText(int32_t child, const char* format, unsigned value) {
  // Formatting into the member rather than a local keeps the characters alive after the return.
  // The index is not range checked, so callers pass a Child value.
  KtSharedString& text = m_texts[child];
  text.format(format, value);
  ui_children::text(m_children[child], text.c_str(), true);
}

void UiResultsScorePill::clearTexts() {
  for (KtSharedString& text : m_texts) text.clear();
}

OP_ResultsScoreMultiplayer::OP_ResultsScoreMultiplayer(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                                       const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kControls, m_controls, kScoreChildren);
}

UiResultsScorePill* OP_ResultsScoreMultiplayer::pill(int32_t n) const {
  // n runs from 0 to kPills - 1, so pill(2) reads m_controls[3]. The result is null for an empty
  // slot or another class, and callers test for that.
  return dynamic_cast<UiResultsScorePill*>(m_controls[kPill0 + n]);
}

void OP_ResultsScoreMultiplayer::shutdown() {
  // the rows' texts come from the UI's string heap, which goes before the rows do
  for (int32_t n = 0; n < kPills; ++n)
    if (UiResultsScorePill* row = pill(n)) row->clearTexts();
  OverlayPage::shutdown();
}

void OP_ResultsScoreMultiplayer::onUiInit() {
  OverlayPage::onUiInit();
  // A failure is only logged and the page carries on without the row class.
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiResultsScorePill>(*this); code != 0)
    KtLog::warning("GAME", "op_results_score_multiplayer: control class CRSP not registered (code %d)\n", static_cast<int>(code));
}

void OP_ResultsScoreMultiplayer::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  ui_children::text(m_controls[kTitle], "Results (Multiplayer Score)", false);
  ui_children::show(m_controls[kTitle], true);
  for (int32_t n = 0; n < kPills; ++n) {
    if (UiResultsScorePill* row = pill(n)) {
      // placeholders: nothing fills the rows with a session's scores yet
      row->setChildText(UiResultsScorePill::kPosition, "%u", static_cast<unsigned>(n + 1));
      // The name uses n as it stands while position and player id add one: the first row reads
      // "1", "Player Name 0", "P1".
      row->setChildText(UiResultsScorePill::kName, "Player Name %u", static_cast<unsigned>(n));
      row->setChildText(UiResultsScorePill::kPlayerId, "P%u", static_cast<unsigned>(n + 1));
      // The format has no placeholder, so the 0 is not printed.
      row->setChildText(UiResultsScorePill::kTimeScore, "TIME HERE", 0u);
    }
    ui_children::show(m_controls[kPill0 + n], true);
  }
  // Cleared on showing as well as on hiding, so wasTapped() speaks for the current showing.
  m_tapped = false;
}

void OP_ResultsScoreMultiplayer::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  for (UiControl* control : m_controls) ui_children::show(control, false);
  m_tapped = false;
}

void OP_ResultsScoreMultiplayer::preUpdate() {
  OverlayPage::preUpdate();
  // Once set, the flag holds until the page is next shown or hidden; further taps change nothing.
  if (getState() != kActive || m_tapped || NetworkMessaging::get().isSessionActive()) return;
  if (overlay_helpers::isTapped(getInput())) m_tapped = true;
}
