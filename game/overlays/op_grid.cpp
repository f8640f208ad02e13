// op_grid: the starting grid card.
#include "overlays/op_grid.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/race_entrant_slot.h"
#include "framework/race_settings.h"
#include "overlays/overlay_helpers.h"
#include "progression/entrants/entrant.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_player_levels.h"
#include "ui/system/ui_flow_manager.h"

// Shows the starting grid before a race, with one driver card per grid place, and then leaves by
// itself or on a tap. activate hides everything, picks the short or standard layout by the number
// of entrants and fills each place from the roster. update then drives the states from kOn through
// kActive to kOff by the state time, and preUpdate watches for the tap; both leave through
// transitionOff. While the in-game tutorial page is current, both stand still.
OVERLAY_DEFINE_TYPE(OP_Grid);

namespace {
// The order must match the child indices that the setters below use on m_children.
const char* const kGridDriverChildren[UiControlGridDriver::kChildren] = {"text_cc", "text_cc_over", "driver", "grid_pill",
                                                                          "grid_marker", "anim", "arrow"};

// The order carries meaning: buildLayout takes the header as the entry after the root and shows
// the run from after the flag to the start control, while fillSlot adds the grid place to the
// first position entry. Insert or move names only together with the control indices.
const UiPageName kGridChildren[OP_Grid::kControls] = {
    uiPageName("text_continue"),     uiPageName("grid_anim"),         uiPageName("grid_std_root"),
    uiPageName("grid_std_header"),   uiPageName("grid_std_flag"),     uiPageName("grid_std_panel"),
    uiPageName("grid_std_inner"),    uiPageName("grid_std_bg"),       uiPageName("grid_std_start"),
    uiPageName("grid_short_root"),   uiPageName("grid_short_header"), uiPageName("grid_short_flag"),
    uiPageName("grid_short_panel"),  uiPageName("grid_short_inner"),  uiPageName("grid_short_bg"),
    uiPageName("grid_short_start"),  uiPageName("grid_std_pos1"),     uiPageName("grid_std_pos2"),
    uiPageName("grid_std_pos3"),     uiPageName("grid_std_pos4"),     uiPageName("grid_std_pos5"),
    uiPageName("grid_std_pos6"),     uiPageName("grid_std_pos7"),     uiPageName("grid_std_pos8"),
    uiPageName("grid_short_pos1"),   uiPageName("grid_short_pos2"),   uiPageName("grid_short_pos3"),
    uiPageName("grid_short_pos4")};

using overlay_helpers::kSixth;
using overlay_helpers::kThird;

// The flag look of the race's track ("" when the track, its base or its country is missing);
// null when the track itself is not in the table.
const char* trackFlagName(bool& hasTrack) {
  // hasTrack, not the returned name, tells a track without a country from no track at all:
  // buildLayout shows the flag control in the first case and leaves it hidden in the second.
  hasTrack = false;
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const Database* database = Database::instance();
  if (store == nullptr || database == nullptr) return "";
  const TrackDatabaseEntry* track = database->findTrack(store->getCurrent().trackName);
  if (track == nullptr) return "";
  hasTrack = true;
  const CountryDatabaseEntry* country = track->base != nullptr ? track->base->country : nullptr;
  return country != nullptr ? country->flagKey.c_str() : "";
}

// The level of the flow manager's current cup event; 0 when the cup, the event or its level is missing.
int32_t currentEventLevel() {
  const UiFlowManager* flow = UiFlowManager::instance();
  const CupDatabaseEntry* cup = flow != nullptr && flow->cupIndex >= 0 ? UiCommon::getCup(static_cast<uint32_t>(flow->cupIndex)) : nullptr;
  // Both indices are tested for being negative before they are cast, since -1 would turn into a
  // huge unsigned index. The event index must also lie below the cup's event count.
  if (cup == nullptr || flow->eventInCup < 0 || static_cast<uint32_t>(flow->eventInCup) >= cup->events.count()) return 0;
  const GameValueEntry* level = cup->events[static_cast<uint32_t>(flow->eventInCup)].difficulty;
  return level != nullptr && level->value != nullptr ? static_cast<int32_t>(GameValueFloat::readNumber(level->value, 0.0f)) : 0;
}
} // namespace

UiControlGridDriver::UiControlGridDriver(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<7>(provider, typeCode, kGridDriverChildren) {}

// Hiding covers all children, but showing brings back only the driver, pill and marker. The rating
// texts, the animation and the arrow depend on who holds the place, so setCcText and
// setPlayerMarker must follow, as they do in fillSlot.
void UiControlGridDriver::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  if (shown == 0) {
    showAll(false);
    return;
  }
  for (int32_t child : {kDriver, kPill, kMarker}) ui_children::show(m_children[child], true);
}

void UiControlGridDriver::setDrawLayer(int32_t layer) {
  // The arrow and texts go one layer higher than the other parts. The mask keeps the number within
  // a byte: 4 gives 5, and 255 gives 0.
  const int32_t above = (layer + 1) & 0xFF;
  for (int32_t child : {kMarker, kPill, kDriver}) ui_children::layer(m_children[child], layer);
  for (int32_t child : {kArrow, kTextCc, kTextCcOver}) ui_children::layer(m_children[child], above);
}

// Both text controls get the same text and exactly one is visible; over picks the look for a
// rating above the player's.
void UiControlGridDriver::setCcText(const char* text, bool over) {
  ui_children::show(m_children[kTextCc], !over);
  ui_children::show(m_children[kTextCcOver], over);
  ui_children::text(m_children[kTextCc], text, false);
  ui_children::text(m_children[kTextCcOver], text, false);
}

void UiControlGridDriver::setDriverImage(const char* silhouette, const char* folder, const char* image) {
  UiControl* driver = m_children[kDriver];
  if (driver == nullptr) return;
  driver->setOverrideName(UiCommon::getDefaultDummyName());
  driver->setTextureParams(silhouette, folder, image);
}

void UiControlGridDriver::setPlayerMarker(bool shown, const float* frameSource) {
  // The control gets the address of the frame value, not a copy, so update only has to advance
  // m_arrowPhase for the marker to move. The float must therefore outlive its use by the control.
  if (m_children[kAnim] != nullptr) m_children[kAnim]->setAnimationFrameSource(frameSource);
  ui_children::show(m_children[kAnim], shown);
  ui_children::show(m_children[kArrow], shown);
}

OP_Grid::OP_Grid(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator, const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setTransition(0, 0);
  setChildTable(kControls, m_controls, kGridChildren);
}

void OP_Grid::onUiInit() {
  OverlayPage::onUiInit();
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiControlGridDriver>(*this); code != 0)
    KtLog::warning("GAME", "op_grid: control class CGDD not registered (code %d)\n", static_cast<int>(code));
}

void OP_Grid::loadTweakables() {
  m_transitionLength = GameValueDatabase::findValue("ui.op_grid.transitionLength");
  m_delayLength = GameValueDatabase::findValue("ui.op_grid.delayLength");
  m_arrowAnimSpeed = GameValueDatabase::findValue("ui.op_grid.arrowAnimSpeed");
}

float OP_Grid::tweakable(const GameValueEntry* entry) const { return GameValueFloat::readEntryNumber(entry); }

int32_t OP_Grid::skillLevel(float skill) {
  const float d = skill < 0.0f ? 0.0f : skill > 1.0f ? 1.0f : skill;
  return static_cast<int32_t>(static_cast<uint32_t>(d * 29.0f + (1.0f - d) * 0.0f));
}

// While this holds, update returns before adding to the state time, so the card neither times out
// nor moves on until the tutorial page is gone.
bool OP_Grid::isHeld() { return MenuPageHistory::instance().getCurrentPageIndex() == MenuPageHistory::kInGameTutorial; }

void OP_Grid::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  logState();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playGlobeCue260();
  m_arrowPhase = 0.0f;
  // Everything is hidden first because buildLayout only shows controls; without this, the other
  // layout or old driver cards could remain from an earlier activation.
  for (UiControl* control : m_controls) ui_children::show(control, false);
  ui_children::show(m_controls[kGridAnim], true);

  bool hasTrack = false;
  const char* flagName = trackFlagName(hasTrack);
  RaceEntrants& roster = RaceEntrants::get();
  const auto count = static_cast<int32_t>(roster.entrants.size());
  // The lead player's rating is worked out once: fillSlot prints it on the player's own card and
  // measures the other drivers against it.
  const int32_t playerRating = UiPlayerLevels::displayCc(overlay_helpers::leadPlayerLevel());
  if (count > kStdSlots) return;  // only the background animation for a field this large
  // An empty roster also takes the short layout, and the loop below then fills no place.
  const bool shortLayout = count <= kShortSlots;
  if (shortLayout) {
    buildLayout(kShortRoot, kShortStart, kShortFlag, flagName, hasTrack);
  } else {
    buildLayout(kStdRoot, kStdStart, kStdFlag, flagName, hasTrack);
  }
  for (int32_t slot = 0; slot < count; ++slot) {
    // the first entrant in roster order that holds this place; a place nobody holds stays empty
    for (int32_t i = 0; i < count; ++i) {
      RaceEntrantSlot* racer = roster.at(static_cast<uint32_t>(i));
      const Entrant* entrant = racer != nullptr ? racer->asEntrant() : nullptr;
      if (entrant == nullptr || entrant->score.gridPosition != slot) continue;
      fillSlot(slot, *racer, shortLayout, count, playerRating);
      break;
    }
  }
}

void OP_Grid::buildLayout(int32_t first, int32_t last, int32_t flag, const char* flagName, bool hasTrack) {
  ui_children::show(m_controls[first], true);
  UiControl* header = m_controls[first + 1];
  ui_children::show(header, true);
  ui_children::text(header, "lng_grid_title", true);
  if (hasTrack) {
    ui_children::show(m_controls[flag], true);
    ui_children::overrideName(m_controls[flag], flagName);
  }
  // The flag is left out of this run because it depends on the track; the rest of the layout is
  // shown either way.
  for (int32_t control = flag + 1; control <= last; ++control) ui_children::show(m_controls[control], true);
}

void OP_Grid::fillSlot(int32_t slot, RaceEntrantSlot& racer, bool shortLayout, int32_t count, int32_t playerRating) {
  // The cast isn't checked at run time, so the position controls must be built as
  // UiControlGridDriver, the class registered in onUiInit. The slot stays within the chosen layout
  // because activate has compared the count with its limit.
  auto* control = static_cast<UiControlGridDriver*>(m_controls[(shortLayout ? kShortPos1 : kStdPos1) + slot]);
  if (control == nullptr) return;
  control->setShown(1);
  UiImageRef head;
  UiCommon::getDriverHeadImage(racer, head, nullptr);
  control->setDriverImage(head.silhouette, head.folder, head.image);
  const Player* lead = UiCommon::getLeadPlayer();
  const bool isPlayer = lead != nullptr && racer.player == lead;
  int32_t rating = playerRating;
  if (!isPlayer) {
    // a one-on-one race is rated by its event; a field by each computer driver's skill
    const Entrant* entrant = racer.asEntrant();
    const int32_t level = shortLayout && count == 2 ? currentEventLevel() : skillLevel(entrant != nullptr ? entrant->aiSkill : 0.0f);
    rating = UiPlayerLevels::displayCc(level);
  }
  // Each place has its own string in the page, so the pointer handed to the control stays good
  // after this call, until the place is filled again.
  KtSharedString& text = m_ccTexts[slot];
  text.format("%d %s", static_cast<int>(rating), UiCommon::localised("lng_cc"));
  // Only an opponent rated strictly above the player gets the "over" look; an equal rating keeps
  // the normal one.
  control->setCcText(text.c_str(), !isPlayer && static_cast<uint32_t>(rating) > static_cast<uint32_t>(playerRating));
  control->setPlayerMarker(isPlayer, &m_arrowPhase);
}

void OP_Grid::preUpdate() {
  OverlayPage::preUpdate();
  // Taps count only in kActive, so one made while the card is still coming in doesn't close it.
  if (isHeld() || getState() != kActive) return;
  if (overlay_helpers::isTapped(getInput())) transitionOff(-1, 1);
}

void OP_Grid::transitionOff(int32_t nextPage, uint8_t parameter) {
  // an idle card or one already leaving has nothing to announce
  if (getState() == kOn || getState() == kActive)
    if (UiAudioCues* cues = UiAudioCues::get()) cues->playGlobeCue261();
  // The base call may leave the state as it was, so the old value is kept and a line is logged
  // only for a real change.
  const int32_t before = getState();
  OverlayPage::transitionOff(nextPage, parameter);
  if (getState() != before) logState();
}

void OP_Grid::logState() const { KtLog::outputArgs("GAME", "op_grid: state %d\n", static_cast<int>(getState())); }

void OP_Grid::update(float dt) {
  OverlayPage::update(dt);
  if (isHeld() || getState() == kIdle) return;
  UiControl* prompt = m_controls[kTextContinue];
  if (prompt != nullptr) {
    prompt->setText(overlay_helpers::continueKey(getInput()), true);
    prompt->setAlpha(overlay_helpers::continueAlpha());
  }
  m_arrowPhase += dt * tweakable(m_arrowAnimSpeed);
  if (m_arrowPhase >= kSixth) m_arrowPhase -= kSixth;
  const float length = tweakable(m_transitionLength);
  addStateTime(dt);
  const float time = getStateTime();
  // The progress is capped at 1: a length of 0.4 gives 0.25 after 0.1. A length of 0 or less
  // counts as finished, which avoids the division and ends the transition in this update.
  const float t = length > 0.0f ? (time / length < 1.0f ? time / length : 1.0f) : 1.0f;
  switch (getState()) {
  case kOn:
    ui_children::frame(m_controls[kGridAnim], t * kThird);
    ui_children::show(prompt, false);
    // The state is set before logging because logState prints the current one.
    if (t >= 1.0f) setState(kActive), logState();
    break;
  case kActive:
    ui_children::show(prompt, true);
    // Without a tap, the card leaves by the same path once the state time reaches the delay.
    if (time >= tweakable(m_delayLength)) transitionOff(-1, 1);
    break;
  case kOff:
    // Runs from kThird, where the kOn animation stopped, to two thirds, so the exit continues
    // without a jump; halfway through, the frame is about 0.5.
    ui_children::frame(m_controls[kGridAnim], t * 0.6666667f + (1.0f - t) * kThird);
    ui_children::show(prompt, false);
    if (t >= 1.0f) onTransitionOffComplete(), logState();
    break;
  default: break;
  }
}
