// The model objects a kart carries beside its own for its effects: the slipstream over it, tinted
// by how long it has slipstreamed, and the three bubble shields (homing, ricochet, trap).
#pragma once

#include "kart/kart_model_object.h"
#include "kart/kart_parameter_table.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

class KartSystem;
struct KtMatrix4;

class KartEffectModels {
public:
  static constexpr int32_t kBubbles = 3;

  // Spawns the three bubble models hidden; how many were spawned (a missing one is logged).
  int32_t spawnBubbles(KartSystem& system, int32_t kartIndex);
  // Finds the slipstream model's two colour parameters on its mesh "Slipstream" and gives it the
  // normal colour.
  void prepareSlipstream();
  // Writes a colour game value to the slipstream model: "g_globalColour" gamma-expanded,
  // "g_globalAlpha"; the slot is kept so an unchanged colour is not written again.
  void colourSlipstream(KartParam::Slot colour);
  // The bubbles at half as large again as the drawn kart, only the one of index shown (-1 none)
  // visible.
  void placeBubbles(const KtMatrix4& visual, int32_t shown);
  // A bubble raised: shown, its animation from the start.
  void raiseBubble(int32_t index);
  // The slipstream model at the body's transform scaled by scale (translation kept), shown as asked.
  void placeSlipstream(const KtMatrix4& body, float scale, bool visible);
  void destroy();

  KartModelObject slipstream;
  KtModelShaderParameter slipstreamColour, slipstreamAlpha;
  KartParam::Slot slipstreamColourSlot = KartParam::kCount;
  KartModelObject bubbles[kBubbles];
};
