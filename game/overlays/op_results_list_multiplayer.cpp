// op_results_list_multiplayer: the finishing order, then the players by accumulated score.
#include "overlays/op_results_list_multiplayer.h"

#include "base/core/kt_log.h"
#include "base/math/kt_matrix4.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "overlays/overlay_helpers.h"
#include "overlays/overlay_page_manager.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_score_system.h"
#include "race/modes/race_mode_support.h"
#include "framework/race_settings.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/controls/ui_control_children.h"
#include "ui/utils/utils_text.h"

#include <cstdio>

// Runs a timed sequence on the results screen: activate fills the pills and leaves them hidden,
// then update counts m_timer through the sub-states and calls the step of the current one.
// fillPill records the racer of each row in m_entrants as well as in the pill; computeFinalPlaces
// turns those racers into m_newPlace, which stepReorder reads to move the pills. A pill moves by a
// matrix relative to its own location node and keeps its slot in m_controls throughout. Outside a
// network session the sequence goes from the finishing order straight to closing.
OVERLAY_DEFINE_TYPE(OP_ResultsListMultiplayer);

namespace {
// Same order as UiResultsListPill::Child, because the index of a name here becomes the slot in
// m_children.
const char* const kPillChildNames[UiResultsListPill::kChildren] = {
    "transition_anim", "player_id_container", "player_id", "player_id_colour_0", "player_id_colour_1",
    "player_position", "player_image", "player_name", "player_timescore", "player_points"};

// Same order as the Control enum: two transitions, four headers, eight pills from slot 6, eight
// location nodes from slot 14 and the offscreen node in slot 22. Loops reach pill n as kPill0 + n
// and its node as kLocation0 + n, so neither run of eight may be split.
const UiPageName kListChildren[OP_ResultsListMultiplayer::kControls] = {
    uiPageName("transition_out"),         uiPageName("transition_in"),          uiPageName("header_text_position"),
    uiPageName("header_text_driver"),     uiPageName("header_text_timescore"),  uiPageName("header_text_points"),
    uiPageName("results_list_pill[0]"),   uiPageName("results_list_pill[1]"),   uiPageName("results_list_pill[2]"),
    uiPageName("results_list_pill[3]"),   uiPageName("results_list_pill[4]"),   uiPageName("results_list_pill[5]"),
    uiPageName("results_list_pill[6]"),   uiPageName("results_list_pill[7]"),   uiPageName("pill_location_node[0]"),
    uiPageName("pill_location_node[1]"),  uiPageName("pill_location_node[2]"),  uiPageName("pill_location_node[3]"),
    uiPageName("pill_location_node[4]"),  uiPageName("pill_location_node[5]"),  uiPageName("pill_location_node[6]"),
    uiPageName("pill_location_node[7]"),  uiPageName("offscreen_node")};

// Same order as the Tweakable enum. The array takes its size from its contents while
// loadTweakables counts to kTweakables, so a new enum value needs a name here too.
const char* const kListTweakables[] = {
    "ui.op_results_list_multiplayer.transition_time",       "ui.op_results_list_multiplayer.pill_transition_time",
    "ui.op_results_list_multiplayer.pill_on_stagger_time",  "ui.op_results_list_multiplayer.show_results_time",
    "ui.op_results_list_multiplayer.reorder_time",          "ui.op_results_list_multiplayer.show_final_results_time"};

// End points of the two animations in seconds: 10 frames at 60 per second is about 0.167, and the
// header's 20 frames about 0.333. The tweakable times stretch or squeeze playback up to these
// points.
constexpr float kPillFrames = 10.0f / 60.0f;
constexpr float kHeaderFrames = 20.0f / 60.0f;

// Decides what the time/score column shows: finishTime for kTime, extraTime for kElimination,
// points for kScore and an empty text for kOther.
enum class Scoring { kTime, kElimination, kScore, kOther };

// By the race-mode table's cached slots: every mode shows what ranks it (a mode left without its
// time or score would show a blank column).
Scoring scoring() {
  // Indexed by the slot number given to isMode, so the entries must follow the store's slot order.
  static const Scoring kBySlot[] = {Scoring::kTime,  Scoring::kElimination, Scoring::kTime,  Scoring::kScore, Scoring::kScore,
                                    Scoring::kTime,  Scoring::kTime,        Scoring::kTime,  Scoring::kTime,  Scoring::kScore,
                                    Scoring::kScore, Scoring::kScore,       Scoring::kScore};
  const RaceSettingsStore* store = RaceSettingsStore::get();
  // The first matching slot wins. A missing store fails the loop condition at once and the answer
  // is kOther.
  for (uint32_t slot = 0; store != nullptr && slot < sizeof(kBySlot) / sizeof(kBySlot[0]); ++slot)
    if (store->isMode(slot)) return kBySlot[slot];
  return Scoring::kOther;
}

// Null means either that there is no race manager or that finalAt has no row n; callers treat both
// as an empty place. The cast to unsigned expects n to be 0 or more.
const RaceResult* resultRow(int32_t n) {
  const RaceManager* race = RaceManager::get();
  return race != nullptr ? race->results.finalAt(static_cast<uint32_t>(n)) : nullptr;
}

// A place the field did not fill stays off the list.
bool filled(int32_t n) { return resultRow(n) != nullptr; }

// Gives 0 when the score system or the player is missing. As 0 can also be a real score,
// computeFinalPlaces tests the player pointer itself to tell who leaves the list.
uint32_t accumulatedScore(const Player* player) {
  const RaceScoreSystem* scores = RaceScoreSystem::get();
  return scores != nullptr && player != nullptr ? scores->getScoreOfPlayer(*player) : 0u;
}

// The time is built in a local buffer and then assigned to the pill's own string. The control must
// be given that string, since the buffer is gone on return.
void formatRowTime(float t, KtSharedString& out) {
  const UiCommon* common = UiCommon::instance();
  char buffer[16];
  Utils::formatRaceTimeMinutes(t, buffer, sizeof(buffer), 0, 0, common != nullptr ? common->getMinutesSeparator() : nullptr,
                               common != nullptr ? common->getSecondsSeparator() : nullptr, 0.0f);
  out = buffer;
}

// Never fails: a missing node or matrix counts as the identity, so placePill can work on a screen
// package that lacks some nodes.
const KtMatrix4& nodeMatrix(UiControl* node) {
  const KtMatrix4* matrix = node != nullptr ? node->getNodeWorldMatrix(0) : nullptr;
  return matrix != nullptr ? *matrix : KtMatrix4::kIdentity;
}
} // namespace

// An id that matches none of the ten names is ignored.
void UiResultsListPill::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kPillChildNames, kChildren, id);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// Drives the transition_anim child and not the pill's own frame. stepPillsOn reads the same child
// back to learn whether the fade has begun.
void UiResultsListPill::setAnimationFrame(float frame) { ui_children::frame(m_children[kTransitionAnim], frame); }

// Runs from the page's shutdown and again from the pill's own, where the strings are already
// empty.
void UiResultsListPill::clearTexts() {
  for (KtSharedString& text : m_texts) text.clear();
}

void UiResultsListPill::shutdown() {
  clearTexts();
  entrant = nullptr;
  UiControl::shutdown();
}

OP_ResultsListMultiplayer::OP_ResultsListMultiplayer(OverlayPageManager* manager, KtUIModule* owner, KtIAllocPool* allocator,
                                                     const UiPageName* name)
    : OverlayPage(manager, owner, allocator, name) {
  setChildTable(kControls, m_controls, kListChildren);
}

void OP_ResultsListMultiplayer::shutdown() {
  // the pills' texts come from the UI's string heap, which goes before the pills do
  for (int32_t n = 0; n < kPills; ++n) {
    m_entrants[n] = nullptr;
    // The comma keeps both actions under the null test.
    if (UiResultsListPill* row = pill(n)) row->clearTexts(), row->entrant = nullptr;
  }
  OverlayPage::shutdown();
}

// Only the entries are looked up here. tweakable reads the number at each use, so a value changed
// in its entry takes effect on the next frame.
void OP_ResultsListMultiplayer::loadTweakables() {
  for (int32_t i = 0; i < kTweakables; ++i) m_tweakables[i] = GameValueDatabase::findValue(kListTweakables[i]);
}

void OP_ResultsListMultiplayer::onUiInit() {
  OverlayPage::onUiInit();
  // A failed registration is logged and the page carries on. pill then gives null for rows that
  // are not of the pill class, and the code using it skips them.
  if (const KtErrorCode code = overlay_helpers::registerControlType<UiResultsListPill>(*this); code != 0)
    KtLog::warning("GAME", "op_results_list_multiplayer: control class CRLP not registered (code %d)\n", static_cast<int>(code));
}

float OP_ResultsListMultiplayer::tweakable(int32_t which) const { return GameValueFloat::readEntryNumber(m_tweakables[which]); }

// n must be 0 to 7, as nothing checks it. Code that only shows, fades or moves a row uses
// m_controls directly and so also works on a plain control; code that needs the texts or children
// goes through here.
UiResultsListPill* OP_ResultsListMultiplayer::pill(int32_t n) const {
  // a package may put a plain control where a pill belongs
  return dynamic_cast<UiResultsListPill*>(m_controls[kPill0 + n]);
}

void OP_ResultsListMultiplayer::activate(int32_t a, int32_t b) {
  OverlayPage::activate(a, b);
  if (OverlayPageManager* manager = getOverlayManager()) manager->showBackingFade(0);
  for (int32_t c : {kTransitionOut, kTransitionIn}) ui_children::show(m_controls[c], true), ui_children::frame(m_controls[c], 0.0f);
  const Scoring mode = scoring();
  // The entries follow kHeaderPosition onwards, so row h labels control kHeaderPosition + h.
  // Elimination counts as a time because its column shows extraTime.
  const char* const headers[4][2] = {{"header_text_position", "lng_position"},
                                     {"header_text_driver", "lng_driver"},
                                     {"header_text_timescore", mode == Scoring::kTime || mode == Scoring::kElimination ? "lng_time" : "lng_score"},
                                     {"header_text_points", "lng_points_header"}};
  // points are won in a multiplayer game only
  const bool points = NetworkMessaging::get().isSessionActive();
  for (int32_t h = 0; h < 4; ++h) {
    UiControl* header = m_controls[kHeaderPosition + h];
    ui_children::text(header, headers[h][1], true);
    ui_children::show(header, h != 3 || points);
  }
  for (int32_t n = 0; n < kPills; ++n) {
    // Called before the null test, because it also records the row's racer in m_entrants, which
    // the reorder needs even without a pill.
    fillPill(n);
    UiControl* row = m_controls[kPill0 + n];
    if (row == nullptr) continue;
    // The row starts hidden and transparent; stepPillsOn brings it in when its turn comes.
    row->setShown(0);
    row->setAnimationFrame(0.0f);
    row->setAlpha(0.0f);
    row->setOverrideName("DefaultPosition");
    // The matrix is relative to the pill's home node, so the identity puts the pill back home
    // after a reorder in an earlier showing.
    row->setMatrix(KtMatrix4::kIdentity);
  }
  for (int32_t c = kLocation0; c <= kOffscreen; ++c) ui_children::show(m_controls[c], true);
  // Until computeFinalPlaces runs, getNewPlace reports -1 for every pill.
  for (int32_t& place : m_newPlace) place = -1;
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue336();
  m_subState = kPillsOn, m_timer = 0.0f;
}

// Only hides the controls. The texts and m_entrants stay until the next activate refills them or
// shutdown drops them.
void OP_ResultsListMultiplayer::deactivate(int32_t nextPage, uint8_t parameter) {
  OverlayPage::deactivate(nextPage, parameter);
  for (UiControl* control : m_controls) ui_children::show(control, false);
}

// Fills the row in the order place, player badge, name, head, time or score, points. Each text is
// first stored in the pill's string and then handed to the child, since the child goes on reading
// that string.
void OP_ResultsListMultiplayer::fillPill(int32_t n) {
  // the order is kept apart from the pills: a screen without them still ends on the right places
  const RaceResult* result = resultRow(n);
  m_entrants[n] = result != nullptr ? result->entrant : nullptr;
  UiResultsListPill* row = pill(n);
  if (row == nullptr) return;
  // Cleared first, so that a row left empty by this race does not keep the racer of the last one.
  row->entrant = nullptr;
  ui_children::show(row->getChild(UiResultsListPill::kTransitionAnim), true);
  KtSharedString& position = row->text(UiResultsListPill::kPositionText);
  // The result is a localisation key, not the visible text: n = 0 gives lng_hud_pos1. That is why
  // it is passed with localisation on.
  position.format("lng_hud_pos%u", static_cast<unsigned>(n + 1));
  UiControl* positionChild = row->getChild(UiResultsListPill::kPosition);
  ui_children::text(positionChild, position.c_str(), true);
  ui_children::show(positionChild, true);
  // A row without a racer stops here with only its place filled in. When it has no result either,
  // filled keeps it hidden.
  if (result == nullptr || result->entrant == nullptr) return;
  Entrant& entrant = *result->entrant;
  row->entrant = &entrant;

  // Computer drivers have no player, so their badge, number and colours are hidden. The same test
  // later sends them off the list.
  const bool isPlayer = entrant.player != nullptr;
  for (int32_t c : {UiResultsListPill::kIdContainer, UiResultsListPill::kPlayerId, UiResultsListPill::kIdColour0, UiResultsListPill::kIdColour1})
    ui_children::show(row->getChild(c), isPlayer);
  if (isPlayer) {
    // a network entrant's id is its set-up slot
    KtSharedString& number = row->text(UiResultsListPill::kPlayerText);
    // Ids count from 0 and the keys from 1, so id 0 uses lng_player1.
    number.format("lng_player%u", static_cast<unsigned>(entrant.id + 1));
    ui_children::text(row->getChild(UiResultsListPill::kPlayerId), number.c_str(), true);
    const float colour = UiCommon::getStateFrameTime(static_cast<int32_t>(entrant.id));
    ui_children::frame(row->getChild(UiResultsListPill::kIdColour0), colour);
    ui_children::frame(row->getChild(UiResultsListPill::kIdColour1), colour);
  }

  // Room for 64 bytes of name and the terminator.
  char name[65];
  RaceModeSupport::displayName(entrant, name, sizeof(name));
  row->text(UiResultsListPill::kNameText) = name;
  UiControl* nameChild = row->getChild(UiResultsListPill::kName);
  ui_children::text(nameChild, row->text(UiResultsListPill::kNameText).c_str(), false);
  ui_children::show(nameChild, true);

  if (UiControl* image = row->getChild(UiResultsListPill::kImage)) {
    UiImageRef head;
    const char* picture = nullptr;
    image->setOverrideName(UiCommon::getDefaultDummyName());
    // Sets either picture or the folder and image in head; a non-null picture takes precedence
    // below.
    UiCommon::getDriverHeadImage(entrant, head, &picture);
    if (picture != nullptr) {
      // The picture name is kept in the pill's own string for as long as the image may read it.
      row->text(UiResultsListPill::kPictureText) = picture;
      image->setTexture(head.silhouette, row->text(UiResultsListPill::kPictureText).c_str(), 128, 128);
    } else {
      image->setTextureParams(head.silhouette, head.folder, head.image);
    }
    image->setShown(1);
  }

  KtSharedString& timeScore = row->text(UiResultsListPill::kTimeScoreText);
  UiControl* timeScoreChild = row->getChild(UiResultsListPill::kTimeScore);
  switch (scoring()) {
    case Scoring::kTime: formatRowTime(result->finishTime, timeScore); break;
    case Scoring::kScore:
      // The word is localised here and joined to the number, so the finished text is shown without
      // localisation. One point takes the singular key; 0 and 2 take the plural.
      timeScore.format("%u %s", static_cast<unsigned>(result->points), UiCommon::localised(result->points == 1 ? "lng_point" : "lng_points"));
      break;
    case Scoring::kElimination:
      // the winner was never eliminated
      if (n == 0) timeScore = "";
      else formatRowTime(result->extraTime, timeScore);
      break;
    case Scoring::kOther: timeScore = ""; break;  // never the last race's text
  }
  ui_children::text(timeScoreChild, timeScore.c_str(), false);
  ui_children::show(timeScoreChild, true);

  KtSharedString& points = row->text(UiResultsListPill::kPointsText);
  // These are the points won in this race. stepReorder later writes the accumulated total over
  // them, for example "+10" becomes "45".
  points.format("+%u", static_cast<unsigned>(result->awardedPoints));
  UiControl* pointsChild = row->getChild(UiResultsListPill::kPoints);
  ui_children::text(pointsChild, points.c_str(), false);
  ui_children::show(pointsChild, NetworkMessaging::get().isSessionActive());
}

// Every sub-state measures from 0. Time by which the last frame overran the previous sub-state is
// dropped, not carried over.
void OP_ResultsListMultiplayer::enter(int32_t subState) { m_subState = subState, m_timer = 0.0f; }

// A sub-state's time is tested on each frame after dt has been added, and at most one change of
// sub-state happens per call.
void OP_ResultsListMultiplayer::update(float dt) {
  OverlayPage::update(dt);
  if (getState() != kActive || m_subState == kIdleState) return;
  m_timer += dt;
  switch (m_subState) {
    case kPillsOn: stepPillsOn(); break;
    case kShowResults:
      if (m_timer < tweakable(kShowResultsTime)) break;
      // outside a multiplayer game there are no scores to sort by: the finishing order stays
      if (!NetworkMessaging::get().isSessionActive()) {
        enter(kTransitionOff);
        break;
      }
      // Must come before kReorder is entered, since stepReorder moves the pills by m_newPlace from
      // its first frame.
      computeFinalPlaces();
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue311();
      enter(kReorder);
      break;
    case kReorder: stepReorder(); break;
    case kShowFinal:
      if (m_timer < tweakable(kShowFinalTime)) break;
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue337();
      enter(kTransitionOff);
      break;
    case kTransitionOff: {
      const float t = tweakable(kTransition);
      // The test on t avoids dividing by zero: with a time of 0 the animation jumps to its end and
      // the page closes on the same frame.
      ui_children::frame(m_controls[kTransitionOut], t > 0.0f && m_timer < t ? m_timer / t * kHeaderFrames : kHeaderFrames);
      if (m_timer < t) break;
      transitionOff(-1, 1);
      // The idle sub-state stops update from calling transitionOff again while the page is still
      // active.
      enter(kIdleState);
      break;
    }
    default: break;
  }
}

// The headers take t seconds, then pill n fades in over p seconds starting at t + n * s. With t =
// 0.3, p = 0.2 and s = 0.1, pill 3 runs from 0.6 to 0.8, pill 7 ends at 1.2 and the sub-state ends
// at 1.3.
void OP_ResultsListMultiplayer::stepPillsOn() {
  const float t = tweakable(kTransition), p = tweakable(kPillTransition), s = tweakable(kPillStagger);
  if (m_timer >= t + p + 8.0f * s) {
    ui_children::frame(m_controls[kTransitionIn], kHeaderFrames);
    for (int32_t n = 0; n < kPills; ++n) {
      UiControl* row = m_controls[kPill0 + n];
      // Sets the end state outright, so a long frame that skipped part of the fades still leaves
      // every filled row fully visible. It uses the raw control, so a plain control is shown too.
      if (row != nullptr) row->setAnimationFrame(kPillFrames), row->setAlpha(1.0f), row->setShown(filled(n) ? 1 : 0);
    }
    enter(kShowResults);
    return;
  }
  ui_children::frame(m_controls[kTransitionIn], m_timer < t ? m_timer / t * kHeaderFrames : kHeaderFrames);
  for (int32_t n = 0; n < kPills; ++n) {
    UiResultsListPill* row = pill(n);
    if (row == nullptr) continue;
    const float start = t + static_cast<float>(n) * s, end = start + p;
    if (m_timer < start) {
      row->setAnimationFrame(0.0f), row->setAlpha(0.0f), row->setShown(0);
    } else if (m_timer > start && m_timer < end) {
      const UiControl* anim = row->getChild(UiResultsListPill::kTransitionAnim);
      // Frame 0 means that this pill has not moved yet, so its sound plays once. The test has to
      // stay ahead of setAnimationFrame below.
      if (filled(n) && anim != nullptr && anim->getAnimationFrame() == 0.0f) {
        if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue310();
      }
      // start < m_timer < end holds here, so the divisor is above zero.
      const float progress = (m_timer - start) / (end - start);
      row->setShown(filled(n) ? 1 : 0);
      row->setAnimationFrame(progress * kPillFrames), row->setAlpha(progress);
    } else {
      // a frame long enough to pass the whole fade still leaves the pill on screen
      row->setAnimationFrame(kPillFrames), row->setAlpha(1.0f), row->setShown(filled(n) ? 1 : 0);
    }
  }
}

// Blends from the pill's home to the target and takes the home out again by its inverse, as the
// pill's matrix is relative to home. With pure translations, home at y = 100, target at y = 40 and
// t = 0.5, the blend is at 70 and the pill's matrix moves it by -30. A pill whose place does not
// change has the same node at both ends and stays put.
void OP_ResultsListMultiplayer::placePill(int32_t n, UiControl* target, float t) {
  UiControl* row = m_controls[kPill0 + n];
  if (row == nullptr) return;
  const KtMatrix4& home = nodeMatrix(m_controls[kLocation0 + n]);
  KtMatrix4 inverse, along, placed;
  (void)KtMatrix4::invert(inverse, home);  // a singular node gives the identity
  UiCommon::lerpMatrix(along, home, nodeMatrix(target), t);
  KtMatrix4::multiply(placed, inverse, along);
  row->setMatrix(placed);
}

void OP_ResultsListMultiplayer::stepReorder() {
  const float duration = tweakable(kReorderTime);
  // A duration of 0 skips this branch, so the division is never by zero and the pills go to their
  // places at once.
  if (m_timer < duration) {
    const float t = m_timer / duration;
    for (int32_t n = 0; n < kPills; ++n) {
      const int32_t place = m_newPlace[n];
      placePill(n, place < 0 ? m_controls[kOffscreen] : m_controls[kLocation0 + place], t);
      // Leavers fade out while they slide to the offscreen node.
      if (place < 0) ui_children::alpha(m_controls[kPill0 + n], 1.0f - t);
    }
    return;
  }
  for (int32_t n = 0; n < kPills; ++n) {
    const int32_t place = m_newPlace[n];
    if (place < 0) {
      ui_children::show(m_controls[kPill0 + n], false);
      continue;
    }
    // The last blended frame stops short of 1, so the pill is put exactly on its new node here.
    placePill(n, m_controls[kLocation0 + place], 1.0f);
    UiResultsListPill* row = pill(n);
    if (row == nullptr || m_entrants[n] == nullptr) continue;
    KtSharedString& points = row->text(UiResultsListPill::kPointsText);
    // Replaces the points won with the player's total, now that the row stands where that total
    // puts it.
    points.format("%u", static_cast<unsigned>(accumulatedScore(m_entrants[n]->player)));
    ui_children::text(row->getChild(UiResultsListPill::kPoints), points.c_str(), false);
  }
  ui_children::show(m_controls[kHeaderTimeScore], false);
  enter(kShowFinal);
}

// A player's place is the number of players who beat them, which gives places from 0 up without
// gaps or ties. If the finishing order is A 30, a computer driver, B 45 and C 30, then B gets 0, A
// gets 1, C gets 2 and the computer driver -1.
void OP_ResultsListMultiplayer::computeFinalPlaces() {
  const Player* players[kPills] = {};
  for (int32_t n = 0; n < kPills; ++n) players[n] = m_entrants[n] != nullptr ? m_entrants[n]->player : nullptr;
  uint32_t scores[kPills] = {};
  for (int32_t n = 0; n < kPills; ++n) scores[n] = accumulatedScore(players[n]);
  for (int32_t i = 0; i < kPills; ++i) {
    // Empty rows and computer drivers both end up here and leave the list.
    if (players[i] == nullptr) {
      m_newPlace[i] = -1;
      continue;
    }
    // higher scores first; an equal score keeps the finishing order
    int32_t place = 0;
    for (int32_t j = 0; j < kPills; ++j)
      if (j != i && players[j] != nullptr && (scores[j] > scores[i] || (scores[j] == scores[i] && j < i))) ++place;
    m_newPlace[i] = place;
  }
  KtLog::outputArgs("GAME", "op_results_list_multiplayer: final places %d %d %d %d %d %d %d %d\n", m_newPlace[0], m_newPlace[1],
                    m_newPlace[2], m_newPlace[3], m_newPlace[4], m_newPlace[5], m_newPlace[6], m_newPlace[7]);
}
