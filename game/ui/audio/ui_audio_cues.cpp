// The UI's sound cues on the game's sound-event player.
#include "ui/audio/ui_audio_cues.h"

#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "ui/audio/ui_cue_player.h"

namespace {
UiAudioCues* g_cues = nullptr;
} // namespace

UiAudioCues::UiAudioCues() { g_cues = this; }

UiAudioCues::~UiAudioCues() {
  if (g_cues == this) g_cues = nullptr;
}

UiAudioCues* UiAudioCues::get() { return g_cues; }

void UiAudioCues::play(int32_t cue, int32_t stop) {
  if (m_player == nullptr) return;
  const int32_t played = m_player->postUiCue(cue, stop, -1);
  KtLog::outputArgs("GAME", "UI cue %d%s\n", cue, played != 0 ? "" : " (silent)");
}

void UiAudioCues::playOn(int32_t cue, int32_t viewport) {
  if (m_player == nullptr) return;
  const int32_t played = m_player->postUiCue(cue, 409, viewport);
  KtLog::outputArgs("GAME", "UI cue %d on viewport %d%s\n", cue, viewport, played != 0 ? "" : " (silent)");
}

namespace {
// Page indices of the menu page manager that the transitions name.
enum UiCuePage : int32_t { kEventSelect = 10, kBuyModifiers = 12, kDriverSelect = 14, kDriverSummary = 15,
                           kDriverPerks = 18, kShop = 20, kMyGoals = 21 };
struct UiPageCue {
  int32_t from, to;
  int32_t first, firstOther;  // first cue for variant 1 and otherwise (0: none)
  int32_t second;
};
const UiPageCue kPageCues[] = {
    {kEventSelect, kBuyModifiers, 369, 369, 374}, {kEventSelect, kDriverSummary, 363, 343, 374},
    {kEventSelect, kShop, 367, 349, 374},         {kEventSelect, kMyGoals, 365, 345, 374},
    {kBuyModifiers, kEventSelect, 370, 370, 373}, {kBuyModifiers, kShop, 0, 0, 371},
    {kDriverSelect, kDriverSummary, 0, 0, 362},   {kDriverSelect, kShop, 0, 0, 357},
    {kDriverSummary, kEventSelect, 364, 344, 373}, {kDriverSummary, kDriverSelect, 0, 0, 361},
    {kDriverSummary, kDriverPerks, 0, 0, 359},    {kDriverSummary, kShop, 0, 0, 351},
    {kDriverPerks, kDriverSummary, 0, 0, 360},    {kDriverPerks, kShop, 0, 0, 353},
    {kShop, kEventSelect, 368, 350, 373},         {kShop, kBuyModifiers, 0, 0, 372},
    {kShop, kDriverSelect, 0, 0, 358},            {kShop, kDriverSummary, 0, 0, 352},
    {kShop, kDriverPerks, 0, 0, 354},             {kShop, kMyGoals, 0, 0, 356},
    {kMyGoals, kEventSelect, 366, 346, 373},      {kMyGoals, kShop, 0, 0, 355},
};
} // namespace

void UiAudioCues::playPageTransition(int32_t fromPage, int32_t toPage, int32_t variant) {
  if (fromPage == kEventSelect && toPage == kEventSelect) {
    // here any variant but 0 picks the first pair; elsewhere only variant 1 does
    play(variant != 0 ? 348 : 347);
    play(variant != 0 ? 373 : 374);
    return;
  }
  for (const UiPageCue& c : kPageCues) {
    if (c.from != fromPage || c.to != toPage) continue;
    const int32_t first = variant == 1 ? c.first : c.firstOther;
    if (first != 0) play(first);
    play(c.second);
    return;
  }
}

void UiAudioCues::playRepeatTick() {
  // game time stands still while paused, so paused ticks all count as repeats
  const GameClock* clock = GameClock::current();
  const float now = clock != nullptr ? clock->gameTime : 0.0f;
  tickRepeats = now - lastTickTime > 3.0f ? 1u : tickRepeats + 1u;
  lastTickTime = now;
  parameter(13, static_cast<float>(tickRepeats));
  play(302);
}

void UiAudioCues::playRanged(int32_t first, int32_t value, int32_t low, int32_t high) {
  if (value >= low && value <= high) play(first + value - low);
}

void UiAudioCues::parameter(int32_t index, float value) {
  if (m_player != nullptr) m_player->setUiParameter(index, value);
}

void UiAudioCues::playProgressLoop(float value) {
  parameter(14, 0.0f);
  parameter(15, value);
  play(233, 234);
}

void UiAudioCues::playGoalLoop(float value) {
  parameter(14, 0.0f);
  parameter(15, value);
  play(256, 257);
}
