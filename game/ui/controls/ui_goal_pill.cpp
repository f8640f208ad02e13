// The goal pill: its goal text, licence lock, skip offer and press, and its animation states.
#include "ui/controls/ui_goal_pill.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/race_data_system.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/common/ui_common.h"
#include "ui/common/ui_goals.h"
#include "ui/controls/ui_progress_bar.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_popup_requester.h"
#include "ui/system/ui_input.h"
#include "ui/system/ui_system.h"
#include "ui/system/ui_tutorial_flags.h"

#include <algorithm>
#include <cstdio>

namespace {
// The position of a name is its slot: m_children is indexed by the class's slot constants, so they
// and this list have to keep the same order.
const char* const kGoalPillChildren[25] = {
    "enter_anim",          "old_goal_outro_anim", "old_background",   "previous_text",    "previous_text_locked",
    "progress_bar",        "old_lock",            "old_licence",      "old_tick_anim",    "old_skip_button",
    "old_skip_background", "old_skip_text",       "old_skip_cost",    "new_goal_intro_anim", "new_background",
    "new_text",            "new_text_locked",     "new_progress_bar", "new_lock",         "new_licence",
    "new_tick_anim",       "new_skip_button",     "new_skip_background", "new_skip_text", "new_skip_cost"};

// djb2 hashes of the placeholder names, in the order of the placeholder values: x, power-up,
// country, continent, difficulty, race mode, driver.
const uint32_t kPlaceholderHashes[UiControlGoalPill::kPlaceholders] = {0x0002B61Du, 0x55F9A404u, 0xD3F53B19u, 0x988E2A57u,
                                                                        0x5AF71738u, 0x0957C765u, 0xF96D6451u};

// One set of children by role: current (0) and incoming (1).
struct PillSet {
  // Each member is a slot in m_children. The progress bars are left out because they are reached
  // as typed pointers through bar().
  int32_t background, text, lockedText, lock, licence, tick, skipButton, skipBackground, skipText, skipCost;
};
// Indexed by the incoming flag, so one body in refreshGoal serves both sets.
const PillSet kPillSets[2] = {
    {UiControlGoalPill::kOldBackground, UiControlGoalPill::kPreviousText, UiControlGoalPill::kPreviousTextLocked,
     UiControlGoalPill::kOldLock, UiControlGoalPill::kOldLicence, UiControlGoalPill::kOldTick,
     UiControlGoalPill::kOldSkipButton, UiControlGoalPill::kOldSkipBackground, UiControlGoalPill::kOldSkipText,
     UiControlGoalPill::kOldSkipCost},
    {UiControlGoalPill::kNewBackground, UiControlGoalPill::kNewText, UiControlGoalPill::kNewTextLocked,
     UiControlGoalPill::kNewLock, UiControlGoalPill::kNewLicence, UiControlGoalPill::kNewTick,
     UiControlGoalPill::kNewSkipButton, UiControlGoalPill::kNewSkipBackground, UiControlGoalPill::kNewSkipText,
     UiControlGoalPill::kNewSkipCost}};

// Where the tick's animation rests when fully shown; the fade in stepAchieving scales up to it.
constexpr float kTickShownFrame = 0.5f;
// End pose of the intro and outro, about 0.333. Elapsed shares are scaled onto it, so a tweakable
// duration changes the speed but not where the animation ends.
constexpr float kTransitionFrames = 20.0f / 60.0f;
constexpr float kSkipPressedFrame = 1.0f / 6.0f;
// Phases that keep the skip button following a touch. updateSkip passes their number as a literal
// 7, so a change here needs the same change there.
constexpr int32_t kSkipPhases[] = {UiInput::kPressing,     UiInput::kHeld,    UiInput::kTap,        UiInput::kDoubleTap,
                                   UiInput::kHeldReleased, UiInput::kPanning, UiInput::kPanReleased};
constexpr int32_t kCompletedPerks = 5;  // the tutorial flag that opens the skip
constexpr int32_t kGoalsPage = 21;

// Durations and the locked alpha, 0 until loadTweakables runs. A zero duration is harmless to the
// divisions in the step methods: the elapsed time has then already reached the end, and that
// branch returns first.
struct PillTimes {
  float progression = 0.0f, achieved = 0.0f, transition = 0.0f, newGoalDelay = 0.0f, notAchieved = 0.0f;
  float lockedAlpha = 0.0f, tick = 0.0f, pillTransition = 0.0f;
};
// Shared by every pill; reloading the tweakables changes running animations from their next step.
PillTimes g_pillTimes;

// A missing entry or value reads as 0, which makes the matching animation end on its first step.
float pillValue(const char* name) {
  const GameValueEntry* entry = GameValueDatabase::findValue(name);
  return entry != nullptr && entry->value != nullptr ? GameValueFloat::readNumber(entry->value, 0.0f) : 0.0f;
}

// Folds a missing entry, a missing value and an empty string into null, so callers have one case
// to test.
const char* pillText(const GameValueEntry* entry) {
  const char* text = entry != nullptr && entry->value != nullptr ? GameValueString::readEntry(entry) : nullptr;
  return text != nullptr && *text != '\0' ? text : nullptr;
}

// A share of the target; a goal with no target has made none (never a division by zero).
float shareOf(uint32_t count, uint32_t target) {
  // For example 3 of 12 gives 0.25. The result may pass 1 when the count exceeds the target;
  // callers that need a range clamp it.
  return target != 0 ? static_cast<float>(count) / static_cast<float>(target) : 0.0f;
}
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

UiGoals* pillGoalTable() { return UiGoals::get(); }

// The localised name of a requirement's value, null for kinds that fill nothing.
const char* requirementText(uint32_t kind, uint32_t value, int32_t& placeholder) {
  const auto row = static_cast<int32_t>(value);
  // Each known kind names its placeholder before looking up the row, so a failed lookup returns
  // null with the placeholder already set. The caller therefore has to test both.
  switch (kind) {
  case 0: {
    placeholder = UiControlGoalPill::kCountry;
    const CountryDatabaseEntry* country = databaseRow<CountryDatabaseEntry>(row);
    const char* key = country != nullptr ? pillText(country->loc_tag) : nullptr;
    return key != nullptr ? UiCommon::localised(key) : nullptr;
  }
  case 1: {
    placeholder = UiControlGoalPill::kContinent;
    const ContinentDatabaseEntry* continent = databaseRow<ContinentDatabaseEntry>(row);
    const char* key = continent != nullptr ? pillText(continent->LocalisationString) : nullptr;
    return key != nullptr ? UiCommon::localised(key) : nullptr;
  }
  case 2: {
    placeholder = UiControlGoalPill::kDriver;
    const UiCommon* common = UiCommon::instance();
    // Used as it comes, without the key lookup the other kinds go through.
    return common != nullptr ? common->getDriverDisplayNameByIndex(value, 0, 0) : nullptr;
  }
  case 3: {
    placeholder = UiControlGoalPill::kDifficulty;
    const char* key = UiCommon::getDifficultyKey(row);
    return key != nullptr ? UiCommon::localised(key) : nullptr;
  }
  case 7: {
    placeholder = UiControlGoalPill::kRaceMode;
    const char* key = RaceModeTable::getLocTag(row);
    return key != nullptr && *key != '\0' ? UiCommon::localised(key) : nullptr;
  }
  // Leaves the placeholder untouched; the caller's -1 then marks the requirement as filling
  // nothing.
  default: return nullptr;
  }
}
} // namespace

// The slot's goal as the pill reads it; words all 0 when the slot holds none.
struct UiControlGoalPill::Goal {
  bool held = false;
  bool achieved = false;
  // Packed goal. Word 0: bit 0 held, bits 4-7 tier, bits 30-31 number of requirements. Word 1:
  // bits 0-5 power-up row plus one, bits 6-9 and 10-17 kind and value of the first requirement.
  // Word 2: bits 0-3 and 4-11 the second, bits 12-15 and 16-23 the third. Word 3: low 16 bits the
  // target.
  uint32_t words[4] = {};
  uint32_t counter = 0, previous = 0, target = 0, tier = 0;
};

UiControlGoalPill::UiControlGoalPill(KtIUIServices* provider, uint32_t typeCode)
    : UiControlComposite<25>(provider, typeCode, kGoalPillChildren) {}

// Looks each value up by name and overwrites the shared times; a name that is not found resets its
// time to 0 rather than keeping the old one.
void UiControlGoalPill::loadTweakables() {
  g_pillTimes.progression = pillValue("ui.goal_pill.progression_time");
  g_pillTimes.achieved = pillValue("ui.goal_pill.achieved_duration");
  g_pillTimes.transition = pillValue("ui.goal_pill.goal_transition_time");
  g_pillTimes.newGoalDelay = pillValue("ui.goal_pill.new_goal_delay");
  g_pillTimes.notAchieved = pillValue("ui.goal_pill.not_achieved_duration");
  g_pillTimes.lockedAlpha = pillValue("ui.goal_pill.locked_goal_alpha");
  g_pillTimes.tick = pillValue("ui.goal_pill.achieved_tick_duration");
  g_pillTimes.pillTransition = pillValue("ui.mp_goals.pill_transition_time");
}

// The two bars are kept twice, in m_children like the rest and typed in m_bars, because progress,
// pulse and glow need the bar's own class.
void UiControlGoalPill::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = ui_children::slotOf(m_names, kChildren, id);
  if (slot != kProgressBar && slot != kNewProgressBar) {
    UiControlComposite<25>::registerChild(id, child);
    return;
  }
  // A child of another class becomes null here, and that null is what gets stored and bound.
  UiProgressBar* typed = dynamic_cast<UiProgressBar*>(child);
  m_bars[slot == kNewProgressBar ? 1 : 0] = typed;
  ui_children::bind(*this, m_children[slot], typed);
}

void UiControlGoalPill::setShown(uint8_t shown) {
  UiControl::setShown(shown);
  // Even when showing, just the slots up to the progress bar come on. Ticks, locks, licences, skip
  // pieces and the incoming set stay hidden until refreshGoal, poseTick or an intro shows them.
  for (int32_t slot = 0; slot < kChildren; ++slot) ui_children::show(m_children[slot], slot <= kProgressBar && shown != 0);
}

void UiControlGoalPill::update(const KtUIFrameRecord& frame) {
  // A hidden pill does not step, so its timer and state pause and carry on from the same point
  // when it is shown again.
  if (getShown() != 0) step(frame.frameTime);
  UiControl::update(frame);
}

bool UiControlGoalPill::readGoal(Goal& goal) const {
  // Cleared first, so a failed read leaves held false and the counters and target 0, and the step
  // methods can use the goal without testing the result.
  goal = Goal();
  const Player* player = UiCommon::getLeadPlayer();
  // goalSlot may be outside the range, for instance before a slot is chosen; the test has to come
  // before the casts to unsigned below.
  if (player == nullptr || player->profile == nullptr || goalSlot < 0 || goalSlot >= int32_t(ProfileUnlocks::kGoalSlots))
    return false;
  const ProfileUnlocks& unlocks = player->profile->unlocks;
  unlocks.getGoalDescription(static_cast<uint32_t>(goalSlot), goal.words);
  goal.held = (goal.words[0] & 1u) != 0;
  if (!goal.held) return false;
  goal.achieved = UiCommon::isGoalAchieved(goalSlot);
  goal.counter = static_cast<uint32_t>(UiCommon::getGoalCounter(goalSlot));
  goal.previous = static_cast<uint32_t>(UiCommon::getGoalPreviousCounter(goalSlot));
  goal.target = goal.words[3] & 0xFFFFu;
  // The shift binds tighter than the mask: a first word of 0x31 is a held goal of tier 3.
  goal.tier = goal.words[0] >> 4 & 0xFu;
  return true;
}

// Depends on readGoal having accepted goalSlot: a goal that is not held returns early, before the
// slot is used as an index.
bool UiControlGoalPill::isLocked(const Goal& goal) const {
  const Player* player = UiCommon::getLeadPlayer();
  if (!goal.held || player == nullptr || player->profile == nullptr) return false;
  const ProfileExperience& experience = player->profile->experience;
  // after a race the post-race goals judge by the licence held before it
  const int64_t licence = UiOverlays::get().isOverlayOnScreen(UiOverlays::kResultsGoals)
                              ? experience.raceAwardSummary[7]
                              : int64_t(experience.getResource(kLicense));
  // Strictly below: a licence equal to the requirement unlocks the goal.
  return licence < int64_t(player->profile->unlocks.getSlotRequirement(static_cast<uint32_t>(goalSlot)));
}

// Does not look at the licence lock; refreshGoal and updateSkip both rule out a locked goal before
// asking. A true result also means the goal table exists, which refreshGoal relies on for the
// price.
bool UiControlGoalPill::skipOffered(const Goal& goal) const {
  const UiGoals* table = pillGoalTable();
  if (!goal.held || goal.achieved || table == nullptr || !table->isSkipAvailable()) return false;
  const int32_t page = MenuPageHistory::instance().getCurrentPageIndex();
  if (page == MenuPageHistory::kGame) return false;
  const UiTutorialFlags* tutorials = UiTutorialFlags::instance();
  if (tutorials == nullptr || !tutorials->isDone(kCompletedPerks)) return false;
  return page == kGoalsPage || page == MenuPageHistory::kPause;
}

void UiControlGoalPill::buildGoalText(const uint32_t words[4], char* out) {
  // Cleared on each build, so a name from the previous goal cannot show up in a text whose goal
  // does not fill that placeholder.
  for (const char*& fill : m_placeholders) fill = nullptr;
  out[0] = '\0';
  const UiGoals* table = pillGoalTable();
  const double modifier = table != nullptr ? table->getGoalNumberModifier(words[0]) : 0;
  // The modifier scales the stored target for display: 150 with 0.5 shows 75, and 5 with 0.5 shows
  // 2 because the cast drops the fraction. Negative results become 0 before the unsigned cast.
  // Without a table the number is 0.
  const double value = std::max(0.0, static_cast<double>(words[3] & 0xFFFFu) * modifier);
  std::snprintf(m_goalValue, sizeof(m_goalValue), "%u", static_cast<uint32_t>(value));
  m_placeholders[kValue] = m_goalValue;
  // Stored as row plus one so that 0 can mean no power-up; 3 selects row 2.
  if (const uint32_t parameter = words[1] & 0x3Fu; parameter != 0) {
    const PowerupDatabaseEntry* powerup = RaceDataSystem::getPowerupEntry(static_cast<int32_t>(parameter) - 1);
    const char* key = powerup != nullptr ? pillText(powerup->LocalisationString) : nullptr;
    // A row without a localisation key falls back to its name, used as the key.
    if (powerup != nullptr) m_placeholders[kPowerup] = UiCommon::localised(key != nullptr ? key : powerup->getName());
  }
  const uint32_t count = words[0] >> 30;
  // The top two bits are a count from 0 to 3. Bit 31 alone answers "at least two": a count of 2 is
  // binary 10, giving present, present, absent.
  const bool present[3] = {count != 0, (words[0] & 0x80000000u) != 0, count == 3};
  // For example a second word of 0x8C0 holds no power-up, kind 3 and value 2, so the first
  // requirement fills the difficulty from row 2.
  const uint32_t kinds[3] = {words[1] >> 6 & 0xFu, words[2] & 0xFu, words[2] >> 12 & 0xFu};
  const uint32_t values[3] = {words[1] >> 10 & 0xFFu, words[2] >> 4 & 0xFFu, words[2] >> 16 & 0xFFu};
  for (int32_t i = 0; i < 3; ++i) {
    if (!present[i]) continue;
    int32_t placeholder = -1;
    const char* text = requirementText(kinds[i], values[i], placeholder);
    // Two requirements of the same kind share a placeholder, and the later one wins.
    if (placeholder >= 0 && text != nullptr) m_placeholders[placeholder] = text;
  }
  const char* tag = table != nullptr ? table->getGoalLocTag(words[0]) : nullptr;
  // The output was emptied at the top, so a goal without a tag shows a blank text rather than the
  // last one.
  if (tag == nullptr || *tag == '\0') return;
  // a translation is data: only its placeholders are replaced, and the result is cut to fit
  UiCommon::substitutePlaceholders(UiCommon::localised(tag), kPlaceholders, kPlaceholderHashes, m_placeholders, out,
                                   kTextCapacity);
}

// Rebuilds one set from whatever the slot holds now, choosing between locked, held and empty. The
// step methods call it nearly every frame, so a change of goal, licence or page appears without
// any notice to the pill.
void UiControlGoalPill::refreshGoal(bool incoming) {
  if (!needAll()) return;
  const PillSet& set = kPillSets[incoming ? 1 : 0];
  UiControl* const* c = m_children;
  char* text = m_goalText[incoming ? 1 : 0];
  Goal goal;
  const bool held = readGoal(goal);
  const bool locked = held && isLocked(goal);
  float alpha = 1.0f;
  bool offer = false;
  if (locked) {
    (void)KtString::copyBounded(text, UiCommon::localised("lng_fe_goals_locked_desc"), kTextCapacity);
    // The two text children take turns: the one not in use is given null, since both may be shown
    // at the same time.
    c[set.lockedText]->setText(text, false);
    c[set.text]->setText(nullptr, false);
    c[set.lock]->setShown(1);
    c[set.licence]->setShown(1);
    c[set.licence]->setOverrideName(UiCommon::getDefaultDummyName());
    UiImageRef icon;
    UiCommon::getLicenceIcon(static_cast<int32_t>(goal.tier), false, icon);
    c[set.licence]->setTextureParams(icon.silhouette, icon.folder, icon.image);
    alpha = g_pillTimes.lockedAlpha;
  } else {
    if (held) {
      buildGoalText(goal.words, text);
    } else {
      (void)KtString::copyBounded(text, "-", kTextCapacity);
    }
    // An empty slot comes through here too, with "-" as its text and no skip offer.
    c[set.text]->setText(text, false);
    c[set.lockedText]->setText(nullptr, false);
    c[set.lock]->setShown(0);
    c[set.licence]->setShown(0);
    offer = held && skipOffered(goal);
  }
  // Set on every refresh, locked or not, so that a pill whose goal becomes unlocked returns from
  // the dimmed alpha to 1.
  for (int32_t slot : {set.background, set.text, set.skipButton}) c[slot]->setAlpha(alpha);
  bar(incoming)->setAlpha(alpha);
  if (offer) {
    const UiGoals* table = pillGoalTable();
    std::snprintf(m_skipCost[incoming ? 1 : 0], sizeof(m_skipCost[0]), "%d",
                  static_cast<int32_t>(table->getSkipPrice(static_cast<uint32_t>(goalSlot))));
    c[set.skipText]->setText("lng_my_goals_skip_goal", true);
    c[set.skipCost]->setText(m_skipCost[incoming ? 1 : 0], false);
    c[set.skipButton]->setAlpha(1.0f);
  }
  // Shown and hidden together, and also on refreshes without an offer, so the button goes away as
  // soon as skipOffered turns false.
  for (int32_t slot : {set.skipButton, set.skipBackground, set.skipText, set.skipCost}) c[slot]->setShown(offer ? 1 : 0);
}

void UiControlGoalPill::setBar(bool incoming, float value) {
  if (UiProgressBar* target = bar(incoming)) target->setProgress(value);
}

// Poses the current set's tick, the one the achievement animation uses. It does not test the
// child; its callers run behind step's needAll.
void UiControlGoalPill::poseTick(bool shown, float frame, float alpha) {
  UiControl* tick = m_children[kOldTick];
  tick->setShown(shown ? 1 : 0);
  tick->setAnimationFrame(frame);
  tick->setAlpha(alpha);
}

void UiControlGoalPill::hideIncoming() {
  m_children[kNewIntro]->setAnimationFrame(0.0f);
  m_children[kNewIntro]->setShown(0);
  for (int32_t slot : {kNewBackground, kNewText, kNewTextLocked, kNewProgressBar}) {
    // refreshGoal may have dimmed these for a locked goal; full alpha is restored here so the next
    // intro starts undimmed.
    m_children[slot]->setAlpha(1.0f);
    m_children[slot]->setShown(0);
  }
  m_children[kNewTick]->setShown(0);
  m_children[kNewTick]->setAnimationFrame(kTickShownFrame);
  m_children[kNewTick]->setAlpha(0.0f);
}

// Brings the pill back to its resting pose: outro rewound, pulse stopped, incoming set hidden.
// goalSlot is kept, so the next step shows the same slot again.
void UiControlGoalPill::reset() {
  if (!needAll()) return;
  state = kIdle;
  timer = 0.0f;
  m_children[kOldOutro]->setAnimationFrame(0.0f);
  m_bars[0]->stopPulse();
  hideIncoming();
}

void UiControlGoalPill::setReady() { state = kReady; }

void UiControlGoalPill::setGoalIndex(int32_t slot) {
  // Stored before the read below, because readGoal works from goalSlot. An index out of range is
  // kept as well and leaves the pill idle.
  goalSlot = slot;
  timer = 0.0f;
  Goal goal;
  state = readGoal(goal) ? kReady : kIdle;
}

void UiControlGoalPill::startProgress() {
  // Calls in any other state are ignored, so a running animation is not restarted.
  if (state != kReady && state != kHolding) return;
  Goal goal;
  if (!readGoal(goal)) return;
  timer = 0.0f;
  // Nothing was gained, so there is no bar movement or loop sound: an achieved goal goes to the
  // held full bar, another waits out the not-achieved time.
  if (goal.counter == goal.previous) {
    state = goal.achieved ? kCompleteHeld : kNoProgress;
    return;
  }
  const float start = clamp01(shareOf(goal.previous, goal.target));
  // An achieved goal ends at 1 whatever its counter says. With 3 before, 7 now and a target of 10
  // the bar runs from 0.3 to 0.7 and the loop is given 0.4.
  const float end = goal.achieved ? 1.0f : clamp01(shareOf(goal.counter, goal.target));
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playGoalLoop(clamp01(end - start));
  state = kProgressing;
}

// Goes straight to the achieved rest state with the pulse running. stepIdle does not stop that
// pulse in this state; reset does.
void UiControlGoalPill::setAchievedGlow() {
  if (!needAll()) return;
  m_bars[0]->startPulse();
  state = kAchievedIdle;
}

void UiControlGoalPill::setEnterFrame(float frame) {
  if (needAll()) m_children[kEnterAnim]->setAnimationFrame(frame);
}

void UiControlGoalPill::hold() {
  state = kHolding;
  timer = 0.0f;
}

void UiControlGoalPill::startNewGoalIntro() {
  if (!needAll()) return;
  // Rewound before it is shown, so the end pose of an earlier intro is not seen.
  m_children[kNewIntro]->setAnimationFrame(0.0f);
  m_children[kNewIntro]->setShown(1);
  for (int32_t slot : {kNewText, kNewTextLocked, kNewBackground, kNewProgressBar}) m_children[slot]->setShown(1);
  state = kExchanging;
  timer = 0.0f;
}

void UiControlGoalPill::startGoalIn() {
  if (!needAll()) return;
  // Called first because it sets the state to kExchanging; the assignment at the end must come
  // after it to select the single-pill entrance.
  startNewGoalIntro();
  m_children[kOldOutro]->setShown(0);
  state = kGoalIn;
}

// The mirror of startGoalIn: the current set is shown from the outro's first frame and the
// incoming one is hidden.
void UiControlGoalPill::startGoalOut() {
  if (!needAll()) return;
  m_children[kOldOutro]->setAnimationFrame(0.0f);
  m_children[kOldOutro]->setShown(1);
  for (int32_t slot : {kPreviousText, kPreviousTextLocked, kOldBackground, kProgressBar}) m_children[slot]->setShown(1);
  m_children[kNewIntro]->setShown(0);
  state = kGoalOut;
  timer = 0.0f;
}

void UiControlGoalPill::step(float dt) {
  if (!needAll()) return;
  Goal goal;
  (void)readGoal(goal);
  // A range test on the state's order: a state added between kExchanging and kGoalOut lands in
  // stepExchange unless excluded here. kExchangedIdle lies in the range but rests like the idle
  // states.
  if (state >= kExchanging && state <= kGoalOut && state != kExchangedIdle) {
    stepExchange(dt, goal);
  } else {
    stepIdle(dt, goal);
  }
}

void UiControlGoalPill::stepExchange(float dt, const Goal& goal) {
  const PillTimes& t = g_pillTimes;
  const float f = shareOf(goal.counter, goal.target);
  const float shown = goal.achieved ? 1.0f : f;
  switch (state) {
  // Outro and intro overlap. With a transition of 0.5 and a delay of 0.2 the outro runs from 0 to
  // 0.5, the intro from 0.2 to 0.7, and the exchange ends at 0.7. At 0.45 the outro is at frame
  // 0.3 and the intro at about 0.167.
  case kExchanging:
    timer += dt;
    if (timer >= t.transition + t.newGoalDelay) {
      // The hand-over: the current set is rewound, loses its tick and takes the new goal's
      // contents before the incoming set is hidden, so the same goal stays on screen.
      m_children[kOldOutro]->setAnimationFrame(0.0f);
      poseTick(false, kTickShownFrame, 0.0f);
      refreshGoal(false);
      setBar(false, 0.0f);
      hideIncoming();
      state = kExchangedIdle;
      timer = 0.0f;
      return;
    }
    setBar(false, 1.0f);
    setBar(true, 0.0f);
    // The slot may already hold the new goal, so just the incoming set is refreshed while the
    // outro plays. The current set keeps the old text until it has moved out, and is refreshed
    // after that.
    refreshGoal(true);
    if (timer < t.transition) {
      m_children[kOldOutro]->setAnimationFrame(timer / t.transition * kTransitionFrames);
    } else {
      m_children[kOldOutro]->setAnimationFrame(kTransitionFrames);
      refreshGoal(false);
    }
    m_children[kNewIntro]->setAnimationFrame(timer < t.newGoalDelay ? 0.0f
                                                                    : (timer - t.newGoalDelay) / t.transition * kTransitionFrames);
    return;
  case kGoalIn:
    // Both bars get the same value, so nothing jumps when the current set replaces the incoming
    // one at the end.
    setBar(false, shown);
    setBar(true, shown);
    timer += dt;
    if (timer >= t.pillTransition) {
      refreshGoal(false);
      timer = 0.0f;
      // startGoalIn hid the outro node; it has to be visible again before reset hides the incoming
      // set.
      m_children[kOldOutro]->setShown(1);
      reset();
      return;
    }
    m_children[kNewIntro]->setAnimationFrame(timer / t.pillTransition * kTransitionFrames);
    refreshGoal(true);
    return;
  case kGoalOut:
    setBar(false, shown);
    refreshGoal(false);
    timer += dt;
    if (timer >= t.pillTransition) {
      state = kGoalOutIdle;
      timer = 0.0f;
      return;
    }
    m_children[kOldOutro]->setAnimationFrame(timer / t.pillTransition * kTransitionFrames);
    return;
  default: return;  // holding: nothing moves
  }
}

// Works out a bar value for the state and shows it at the end. The value starts at 0, so a locked
// goal, an empty slot or a state that sets none shows an empty bar.
void UiControlGoalPill::stepIdle(float dt, const Goal& goal) {
  const PillTimes& t = g_pillTimes;
  float value = 0.0f;
  if (goal.held && isLocked(goal)) {
    // A goal that is locked does not animate; it moves to the no-progress wait, and the next line
    // already counts this frame.
    if (state == kProgressing) state = kNoProgress, timer = 0.0f;
    if (state == kNoProgress && (timer += dt) >= t.notAchieved) state = kNoProgressIdle, timer = 0.0f;
  } else if (goal.held) {
    switch (state) {
    case kIdle:
    case kNoProgressIdle:
    case kAchievedIdle:
    case kExchangedIdle:
      poseTick(goal.achieved, kTickShownFrame, goal.achieved ? 1.0f : 0.0f);
      value = goal.achieved ? 1.0f : shareOf(goal.counter, goal.target);
      break;
    // Shows the count from before, which is where stepProgress starts, so the bar does not jump
    // when progress begins.
    case kReady: value = std::min(shareOf(goal.previous, goal.target), 1.0f); break;
    case kProgressing: value = stepProgress(dt, goal); break;
    case kNoProgress:
      if ((timer += dt) >= t.notAchieved) state = kNoProgressIdle, timer = 0.0f;
      break;
    case kCompleteHeld:
      timer += dt;
      if (timer < t.progression) {
        m_bars[0]->setGlowHeld(true);
        value = 1.0f;
        break;
      }
      if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue258();
      m_bars[0]->startPulse();
      poseTick(true, 0.0f, 0.0f);
      state = kAchieving;
      // the tick fades in from here, as after an animated achievement
      timer = 0.0f;
      break;
    case kAchieving:
      stepAchieving(dt);
      value = 1.0f;
      break;
    default: break;  // 8 and 14: an empty bar
    }
  }
  refreshGoal(false);
  setBar(false, value);
}

// Returns the bar value for this frame. From 0.3 to 0.7 over 2 seconds, 0.5 seconds in gives 0.4.
float UiControlGoalPill::stepProgress(float dt, const Goal& goal) {
  const PillTimes& t = g_pillTimes;
  const float from = clamp01(shareOf(goal.previous, goal.target));
  const float to = goal.achieved ? 1.0f : clamp01(shareOf(goal.counter, goal.target));
  UiAudioCues* cues = UiAudioCues::get();
  timer += dt;
  if (timer >= t.progression) {
    timer = 0.0f;
    if (cues != nullptr) cues->setProgressParameter(to), cues->stopGoalLoop();
    // The exact comparison holds because both ways to a full bar, the achieved flag and the clamp,
    // yield exactly 1. A counter at or past its target is therefore celebrated too.
    if (to == 1.0f) {
      if (cues != nullptr) cues->playCue258();
      m_bars[0]->startPulse();
      state = kAchieving;
      poseTick(true, 0.0f, 0.0f);
    } else {
      m_bars[0]->setGlowHeld(false);
      state = kIdle;
    }
    return to;
  }
  const float value = from + (to - from) * timer / t.progression;
  if (cues != nullptr) cues->setProgressParameter(value);
  m_bars[0]->setGlowHeld(true);
  return value;
}

// Two clocks share the timer: the tick's fade and the longer or shorter achieved time. When the
// latter ends first, the tick is put at its final pose at once.
void UiControlGoalPill::stepAchieving(float dt) {
  const PillTimes& t = g_pillTimes;
  timer += dt;
  if (timer >= t.achieved) {
    m_bars[0]->stopPulse();
    state = kAchievedIdle;
    timer = 0.0f;
    poseTick(true, kTickShownFrame, 1.0f);
    return;
  }
  // no fade time: the tick is there at once
  const float share = t.tick > 0.0f ? timer / t.tick : 1.0f;
  if (share < 0.0f) {
    poseTick(true, 0.0f, 0.0f);
  } else if (share < 1.0f) {
    // With a tick time of 0.25 and 0.1 elapsed the share is 0.4, so the tick stands at frame 0.2
    // with alpha 0.4.
    poseTick(true, share * kTickShownFrame, share);
  } else {
    poseTick(true, kTickShownFrame, 1.0f);
  }
}

bool UiControlGoalPill::updateSkip() {
  UiSystem* system = UiSystem::instance();
  return system != nullptr && updateSkip(system->getInput());
}

bool UiControlGoalPill::updateSkip(const UiInput& input) {
  if (getShown() == 0 || !needAll()) return false;
  Goal goal;
  // Judged anew on each call, so a button that has just lost its offer does not react even if it
  // is still drawn.
  if (!readGoal(goal) || isLocked(goal) || !skipOffered(goal)) return false;
  UiControl* background = m_children[kOldSkipBackground];
  const UiControl* button = m_children[kOldSkipButton];
  UiTouch touch;
  // the point where the touch began decides, as for every button
  if (!input.findTouchOfPhases(kSkipPhases, 7, touch, true) || !button->hitTest(touch.startPosition.x, touch.startPosition.y)) {
    background->setAnimationFrame(0.0f);
    return false;
  }
  // Start plus movement is where the finger is now: from (100, 50) moved by (40, 0) the test is at
  // (140, 50). Sliding off cancels the press, and sliding back does not restore it because panning
  // never sets skipPressed.
  if (touch.phase == UiInput::kPanning &&
      !button->hitTest(touch.startPosition.x + touch.movement.x, touch.startPosition.y + touch.movement.y)) {
    skipPressed = false;
    background->setAnimationFrame(0.0f);
  } else if (touch.phase == UiInput::kPressing || touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap) {
    // Taps count as a press as well, so a touch first seen as a finished tap still presses and
    // releases in one call.
    skipPressed = true;
  }
  if (!skipPressed) return false;
  background->setAnimationFrame(kSkipPressedFrame);
  const bool release = touch.phase == UiInput::kTap || touch.phase == UiInput::kDoubleTap ||
                       touch.phase == UiInput::kHeldReleased || touch.phase == UiInput::kPanReleased;
  // Still down: the button stays in its pressed pose and waits for a later call.
  if (!release) return false;
  // Cleared before the skip is tried, so the button is not left pressed when the player cannot
  // pay.
  background->setAnimationFrame(0.0f);
  skipPressed = false;
  return releaseSkip();
}

bool UiControlGoalPill::releaseSkip() {
  UiGoals* table = pillGoalTable();
  Player* player = UiCommon::getLeadPlayer();
  if (table == nullptr || player == nullptr || player->profile == nullptr) return false;
  const auto slot = static_cast<uint32_t>(goalSlot);
  if (!table->canAffordSkip(*player, slot)) {
    // Taken in 64 bits so the difference cannot wrap: a price of 50 with 30 in hand asks for 20.
    const int64_t shortfall = int64_t(table->getSkipPrice(slot)) - int64_t(player->profile->experience.getResource(kStars));
    if (UiPopupRequester* popups = UiPopupRequester::instance()) popups->requestNotEnoughCoins(static_cast<int32_t>(shortfall), 0);
    return false;
  }
  // Starting the exchange before the slot changes keeps the skipped goal's text on the current
  // set: from kExchanging on, stepExchange leaves that set alone until the outro is done.
  startNewGoalIntro();
  if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue311(), cues->playPurchase();
  (void)table->skipGoal(*player, slot);
  return true;
}
