// A world object's extra sound banks (a track's scenery, a front-end scene): up to five names,
// each with the level of category 11 it needs; the audio system loads them with its own.
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class AudioGameSystem;

class BankLoadingComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxBanks = 5;
  static constexpr uint32_t kNameSize = 32;

  explicit BankLoadingComponent(AudioGameSystem* audio = nullptr) : audio(audio) {}
  // "bankToLoad_%i" and "requiredLevel_%i" for i = 0..4: absent or empty names are skipped;
  // then the audio system reloads its banks with these.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;

  AudioGameSystem* audio;
  char bankNames[kMaxBanks][kNameSize] = {};
  int32_t requiredLevels[kMaxBanks] = {};
  uint32_t bankCount = 0;
};

class BankLoadingComponentFactory : public KtGameComponentFactory {
public:
  explicit BankLoadingComponentFactory(AudioGameSystem* audio);
  KtGameComponent* createComponent() override;
  AudioGameSystem* audio;
};
