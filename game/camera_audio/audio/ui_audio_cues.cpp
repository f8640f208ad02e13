// The UI's sound cues on the game's sound-event player.
#include "camera_audio/audio/ui_audio_cues.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"

namespace {
// Gives the UI one globally reachable place to post numbered cues and parameters to the
// sound-event player. The instance constructed last is the one get() returns, and calls do nothing
// while no player is set.
UiAudioCues* g_cues = nullptr;
constexpr int32_t kFrontEnd = 3;
} // namespace

UiAudioCues::UiAudioCues() { g_cues = this; }

UiAudioCues::~UiAudioCues() {
  // An older instance going away must not unregister a newer one.
  if (g_cues == this) g_cues = nullptr;
}

UiAudioCues* UiAudioCues::get() { return g_cues; }

void UiAudioCues::play(int32_t cue, int32_t stop) {
  if (m_player == nullptr) return;
  const int32_t played = m_player->postEvent(cue, stop, 409, 409, kFrontEnd, 1, 1, nullptr, nullptr, 0, nullptr, 1);
  KtLog::outputArgs("GAME", "UI cue %d%s\n", cue, played != 0 ? "" : " (silent)");
}

void UiAudioCues::playRanged(int32_t first, int32_t value, int32_t low, int32_t high) {
  // Values outside the range play nothing. With first 100, low 1 and high 3, value 2 plays cue
  // 101.
  if (value >= low && value <= high) play(first + value - low);
}

void UiAudioCues::parameter(int32_t index, float value) {
  if (m_player != nullptr) m_player->setParameter(index, value, nullptr, nullptr);
}

void UiAudioCues::playProgressLoop(float value) {
  // Both parameters are set before the loop is posted, so it starts with them in place.
  parameter(14, 0.0f);
  parameter(15, value);
  play(233, 234);
}

void UiAudioCues::playGoalLoop(float value) {
  parameter(14, 0.0f);
  parameter(15, value);
  play(256, 257);
}
