// The two small components that turn network events into game effects: KartDriverEvents sends
// the driver network's events to the game audio, KartEvents handles the kart network's events
// and the "FORCEKARTVIS" message.
#pragma once

#include "framework/message_system.h"
#include "logic/animation/kt_morpheme_component.h"
#include "world/kt_game_component.h"

class Kart;
class KartDriverComponent;
class KartSystem;

class KartDriverEvents : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  void onEvent(const KtMorphemeEvent* event);

  KtMorphemeComponent* network = nullptr;
  KartDriverComponent* driver = nullptr;
};

class KartEvents : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit KartEvents(KartSystem* system = nullptr) : system(system) {}
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  void onEvent(const KtMorphemeEvent* event);
  // The bubble burst's colour for a bubble of that power-up kind.
  static uint32_t bubbleBurstColour(int32_t kind);
  // Shows or hides the wheels and body of the kart the record names, when it is this object's.
  void onForceKartVis(MessageRecord* record);

  KartSystem* system;
  KtMorphemeComponent* network = nullptr;
  Kart* kart = nullptr;
  MessageDelegate forceVisDelegate{MessageDelegate::Callback::fromMember(this, &KartEvents::onForceKartVis)};
};
