// The game clock and its static time queries.
#include "game_clock.h"

#include "base/app/kt_frame_time.h"
#include "race_flow_queries.h"
#include "network_synchronized_clock.h"

#include <atomic>

KT_DEFINE_TYPE(GameClock, "GameClock", &KtOtiNullClass);

namespace {
std::atomic<GameClock*> g_current{nullptr};
} // namespace

GameClock::GameClock() { g_current = this; }

GameClock::~GameClock() {
  GameClock* self = this;
  // Clears the pointer only while it still names this clock, so a clock made later stays current.
  // The local copy is needed because a failed exchange writes the value it found into it.
  g_current.compare_exchange_strong(self, nullptr);
}

void GameClock::update(const KtFrameTime& time) {
  frameCount += 1;
  paused = time.paused;
  dt = static_cast<float>(time.realDelta);
  // A paused frame of 0.5 s sets dt to 0.5 and leaves gameTime alone.
  if (!paused) gameTime += dt;
}

double GameClock::getRealTime() { return NetworkSynchronizedClock::get().getSynchronizedSeconds(); }

float GameClock::getRaceTime() {
  const RaceFlowQueries* flow = RaceFlowQueries::get();
  return flow != nullptr ? flow->getTimeSinceEnter() : 0.0f;
}

GameClock* GameClock::current() { return g_current; }
