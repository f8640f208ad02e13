// The game audio's sink, installed by the audio area.
#include "game_audio_events.h"

namespace {
GameAudioEvents::Sink* g_sink = nullptr;
} // namespace

void GameAudioEvents::install(Sink* sink) { g_sink = sink; }

void GameAudioEvents::uninstall(const Sink* sink) {
  // A late goodbye from an old sink leaves its successor alone: after install(A), install(B),
  // uninstall(A), B is still installed.
  if (g_sink == sink) g_sink = nullptr;
}

GameAudioEvents::Sink* GameAudioEvents::installed() { return g_sink; }

void GameAudioEvents::play(Event event) {
  // Nothing is queued for a later sink.
  if (g_sink != nullptr) g_sink->postEvent(event);
}

void GameAudioEvents::setFrontendMode(bool frontEnd) {
  if (g_sink != nullptr) g_sink->setFrontendMode(frontEnd);
}
