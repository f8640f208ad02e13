// The presentation's event tests' fixture: a kart whose controller and event component hear
// its network, its effects recorded and its sounds played to a recorder.
#pragma once

#include "kart_presentation_fixture.h"

#include "camera_audio/audio/audio_event_player.h"
#include "kart/presentation/kart_events.h"
#include "kart/vfx/kart_vfx_effects.h"
#include "support/kt_test_step.h"

inline KtMorphemeEvent eventOf(uint32_t id) { return KtMorphemeEvent{nullptr, 0, 0, id, 1.0f, 0, 1}; }

// A kart whose controller and event component hear its network, its effects recorded.
class KartPresentationEvents : public KartPresentationTest {
protected:
  KartPresentationEvents() : k(kartObject()) {
    events = static_cast<KartEvents*>(add(k, "KartEvents"));
    activate(k);
    kart = kartOf(k);
    controller = controllerOf(k);
    kart->getVfx().initialise(kart, &fx, nullptr);
    kart->getVfx().update(kt_test::kDt, nullptr);  // the effects are made on the first update
    kart->getAudio().initialise(kart);
    fx.clear();
    sounds.clearCalls();
  }
  ~KartPresentationEvents() override {
    kart->getVfx().shutdown();  // the recorder and the player go first
    kart->getAudio().shutdown();
  }
  // As the network does: every listener hears the event.
  void send(uint32_t id) {
    const KtMorphemeEvent event = eventOf(id);
    controller->onNetworkEvent(&event);
    events->onEvent(&event);
  }
  int postsOf(int32_t id) const {
    int n = 0;
    for (uint32_t i = 0; i < sounds.getCallCount(); ++i)
      n += sounds.getCall(i)->call == AudioEventPlayer::Call::Post && sounds.getCall(i)->events[0] == id ? 1 : 0;
    return n;
  }
  bool burnoutRequested() const { return (kart->getVfx().requested & (1ull << 37)) != 0; }

  AudioEventPlayer sounds;
  KartVFXRecorder fx;
  Object& k;
  KartEvents* events = nullptr;
  Kart* kart = nullptr;
  KartSkinningTest* controller = nullptr;
};
