// A weapon model's look by distance: ties the model's "m_curveParameters" to a named
// "distance_effect" instance of "weapon_distance_vfx" and forwards its two scales, start
// distance and distance range every frame.
#pragma once

#include "base/math/kt_vector4.h"
#include "world/kt_game_component.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

struct GameValueEntry;

class DistanceEffectComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // The base's initialise (its error returned); "GDEEntry" names the instance; the model's
  // "m_curveParameters" is looked up. Returns 0 also when the instance or parameter is missing.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Binds the three fields of the named instance (none when no instance has that name).
  void bindEntry(const char* name);
  // Sets (scale 0, scale 1, distance 0, distance 1 - distance 0) on the model; nothing without
  // the parameter, the instance, or two entries in both lists (logged once).
  void update();
  // The vector of the bound lists; false (one log line per component) when a list is short.
  bool curveParameters(KtVector4& out);

  const GameValueEntry* distGraph = nullptr;
  const GameValueEntry* distFactors = nullptr;
  const GameValueEntry* scaleFactors = nullptr;
  KtModelComponent* model = nullptr;
  KtModelShaderParameter curveParameter;

private:
  bool m_reported = false;
};
