// The world-object component through which a track's AI spline data (an XML asset named by the
// "splineDataAsset" property) reaches the AI world system's racing lines.
#pragma once

#include "world/kt_game_component.h"

class AIWorldSystem;
class KtGameObjectDefinitions;
class KtXmlAsset;

class AISplineDataComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit AISplineDataComponent(AIWorldSystem* system) : m_system(system) {}
  ~AISplineDataComponent() override;

  // 87 without the property; an asset that is missing or not XML is skipped.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Lets the asset go and clears the racing lines.
  [[nodiscard]] KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  const KtXmlAsset* getAsset() const { return m_asset; }

  // The factory the AI world system registers; components come from the owner pool.
  static KtGameComponentFactory& factory(AIWorldSystem* system);

private:
  void releaseAsset();

  AIWorldSystem* m_system;
  KtXmlAsset* m_asset = nullptr;
};
