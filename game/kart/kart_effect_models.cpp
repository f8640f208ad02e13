// The kart's effect models: spawned with the kart, placed from its drawn transform every frame.
#include "kart/kart_effect_models.h"

#include "base/core/kt_log.h"
#include "base/math/kt_matrix4.h"
#include "framework/gamevalues/game_value.h"
#include "kart/kart_system.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_material.h"

#include <cmath>

// Spawns, tints and places the models that travel with a kart: three bubbles and a slipstream. The
// bubbles are spawned here, whereas the slipstream object must already have its model when
// prepareSlipstream looks up the two shader handles that colourSlipstream writes through. The
// place methods build a scaled copy of the transform they are given, so the caller's matrix is
// never changed. A missing slipstream model turns the slipstream calls into no-ops for the model.
int32_t KartEffectModels::spawnBubbles(KartSystem& system, int32_t kartIndex) {
  static constexpr const char* kBubbleUris[kBubbles][2] = {
      {"vaid://vyr_package/models/powerups/max/powerup_bubble_homing_lrg.mdl", "vaid://vyr_package/models/powerups/max/powerup_bubble_homing_lrg_a.idf"},
      {"vaid://vyr_package/models/powerups/max/powerup_bubble_ricochet_lrg.mdl",
       "vaid://vyr_package/models/powerups/max/powerup_bubble_ricochet_lrg_a.idf"},
      {"vaid://vyr_package/models/powerups/max/powerup_bubble_trap_lrg.mdl", "vaid://vyr_package/models/powerups/max/powerup_bubble_trap_lrg_a.idf"}};
  int32_t spawned = 0;
  for (int32_t i = 0; i < kBubbles; ++i) {
    // Zero means success. A failed spawn is logged and the loop goes on, so the count returned can
    // be anything from 0 to kBubbles.
    if (system.spawnAnimatedModel(bubbles[i], kBubbleUris[i][0], kBubbleUris[i][1]) == 0) {
      ++spawned;
    } else {
      KtLog::warning("GAME", "Kart %d: no bubble model %s\n", kartIndex, kBubbleUris[i][0]);
    }
  }
  return spawned;
}

void KartEffectModels::prepareSlipstream() {
  KtModelComponent* meshes = slipstream.exists() ? slipstream.model : nullptr;
  const int32_t group = meshes != nullptr ? meshes->findMeshGroup("Slipstream") : -1;
  // Both handles are cleared first, so none from an earlier model survives when the mesh group is
  // not found.
  slipstreamColour = slipstreamAlpha = KtModelShaderParameter{};
  if (group >= 0) {
    (void)meshes->findShaderParameter(slipstreamColour, static_cast<uint32_t>(group), "g_globalColour");  // a missing one stays unset
    (void)meshes->findShaderParameter(slipstreamAlpha, static_cast<uint32_t>(group), "g_globalAlpha");
  }
  colourSlipstream(KartParam::slipstream_KG_slipstreamNormalColour);
}

void KartEffectModels::colourSlipstream(KartParam::Slot colour) {
  // Recorded before the checks below, so the slot names the last colour asked for even when
  // nothing could be written.
  slipstreamColourSlot = colour;
  KtModelComponent* model = slipstream.exists() ? slipstream.model : nullptr;
  const uint32_t* packed = GameValueColour::getColour(KartClassParameters::getValue(colour));
  if (model == nullptr || packed == nullptr) return;
  // Bytes r, g, b, a from the lowest; the colour goes to the shader in linear light.
  float c[4];
  // The shift binds tighter than the mask: 0x80FF4000 gives 0, 64, 255 and 128, so c becomes 0,
  // 0.25, 1 and 0.5.
  for (int32_t i = 0; i < 4; ++i) c[i] = static_cast<float>(*packed >> (8 * i) & 0xFFu) / 255.0f;
  // Only r, g and b are gamma-expanded (0.5 becomes about 0.22); alpha stays linear and fills all
  // four components of its own parameter.
  Utils::setShaderParam(model, slipstreamColour, KtVector4{std::pow(c[0], 2.2f), std::pow(c[1], 2.2f), std::pow(c[2], 2.2f), 1.0f});
  Utils::setShaderParam(model, slipstreamAlpha, KtVector4{c[3], c[3], c[3], c[3]});
}

void KartEffectModels::placeBubbles(const KtMatrix4& visual, int32_t shown) {
  KtMatrix4 bubble = visual;
  // The position in column 3 is left unscaled, so the bubble grows about the kart's origin.
  for (int32_t c = 0; c < 3; ++c) bubble.col[c] = Utils::scale(bubble.col[c], 1.5f);
  for (int32_t i = 0; i < kBubbles; ++i) {
    bubbles[i].place(bubble);
    bubbles[i].setVisible(i == shown);
  }
}

// The visibility set here lasts until the next placeBubbles, which decides it afresh from its
// shown index. The index is not checked and must be 0 to kBubbles - 1.
void KartEffectModels::raiseBubble(int32_t index) {
  bubbles[index].setVisible(true);
  bubbles[index].restartAnimation();
}

void KartEffectModels::placeSlipstream(const KtMatrix4& body, float scale, bool visible) {
  if (!slipstream.exists()) return;
  KtMatrix4 placed = body;
  for (int32_t c = 0; c < 3; ++c) placed.col[c] = Utils::scale(placed.col[c], scale);
  // Puts back each axis's w from the body, so the scale affects x, y and z only.
  placed.col[0].w = body.col[0].w, placed.col[1].w = body.col[1].w, placed.col[2].w = body.col[2].w;
  slipstream.place(placed);
  slipstream.setVisible(visible);
}

void KartEffectModels::destroy() {
  slipstream.destroy();
  for (KartModelObject& bubble : bubbles) bubble.destroy();
}
