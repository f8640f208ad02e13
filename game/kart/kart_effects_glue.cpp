// The kart's skid marks, cosmetics, shadow blob and visual effects controller, tied in.
#include "kart/kart_effects_glue.h"

#include "game_module.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_effects.h"
#include "kart/vfx/kart_vfx_effects.h"
#include "progression/vanity/cosmetic_table.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/environment/environment_system.h"

namespace {
// Connects a kart to the skid-mark system, the cosmetics, the visual effects controller and the
// weather, and undoes the slot and controller parts at shutdown. initialise accepts that a system
// may be absent and passes null or a do-nothing effects object in its place. The blob slot ties
// the calls together: initialise takes it, postBlob draws with it and shutdown frees it. postBlob
// reads the skid-mark pointer that initialise stored in the kart's physics, so it draws nothing
// before that.
constexpr float kBlobMapping = 1.0f;
const KtVector4 kBlobTint{0.0f, 0.0f, 0.0f, 0.6f};

// Shows nothing: no handle gets a pool, kick-up stays off.
class NullEffects : public KartVFXEffects {
public:
  void setPack(uint32_t, uint64_t) override {}
  void create(uint32_t, const char*, const char*, uint32_t) override {}
  bool hasPool(uint32_t) const override { return false; }
  void play(uint32_t, bool) override {}
  void stop(uint32_t) override {}
  void kill(uint32_t) override {}
  void setTransform(uint32_t, const KtMatrix4&) override {}
  void setViewportMask(uint32_t, uint32_t) override {}
  void setParameter(uint32_t, const KartVFXParticleParameter&) override {}
  void release(uint32_t) override {}
  void spawnRibbon(uint32_t, const char*, const char*) override {}
  void startRibbon(uint32_t) override {}
  void stopRibbon(uint32_t) override {}
  void destroyRibbon(uint32_t) override {}
  bool kickUpReload() const override { return false; }
  bool kickUpEnabled() const override { return false; }
  void setWheelEffect(uint32_t, uint32_t, bool) override {}
  void updateWheel(uint32_t, float, float) override {}
  void destroyWheels() override {}
  KtVector4 attachmentOffset(const char*) const override { return {}; }
};

// Null comes back without a game module and also when the module's object is of another type, so
// callers need just one check.
KartSkidMarksSystem* skidMarksOf(const Kart& kart) {
  return kart.getGameModule() != nullptr ? dynamic_cast<KartSkidMarksSystem*>(kart.getGameModule()->getKartSkidMarksSystem()) : nullptr;
}
} // namespace

namespace KartEffectsGlue {

KartVFXEffects* noEffects() {
  // One object serves all karts. It holds no state, so karts cannot affect each other through it,
  // and its address stays valid while the game runs.
  static NullEffects s_none;
  return &s_none;
}

void initialise(Kart& kart, KartVFXEffects* effects) {
  KartSkidMarksSystem* skids = skidMarksOf(kart);
  kart.getPhysics().skidMarks = skids;
  kart.getCosmetics().initialise(&kart, CosmeticTable::standIn(), skids != nullptr ? skids->getRenderer() : nullptr);
  // The slot test lets a repeated initialise keep the slot the kart already holds instead of
  // taking a second one.
  if (skids != nullptr && kart.getBlobSlot() == SkidMarksRenderer::kNoBlobSlot) kart.setBlobSlot(skids->allocateBlobSlot());
  kart.getVfx().initialise(&kart, effects != nullptr ? effects : noEffects(), MessageSystem::get());
  // The kart's points are its object's: the effects and the battery share one helper over them.
  KartSystem* system = KartSystem::get();
  KartEffects* pool = system != nullptr ? system->getEffects() : nullptr;
  // This overload is given the kart's object and the pool's control and hierarchy; without a pool
  // the last two are null.
  kart.getVfx().initialise(kart.getGameObject(), pool != nullptr ? pool->getControl() : nullptr, pool != nullptr ? pool->getHierarchy() : nullptr);
  // The kart receives the address of the controller's own helper, not a copy of it.
  kart.setAttachments(&kart.getVfx().attachments());
  auto* environment = kart.getGameModule() != nullptr ? dynamic_cast<EnvironmentSystem*>(kart.getGameModule()->getEnvironmentSystem()) : nullptr;
  // A pointer to the flag is handed over, not its value, so a change of weather is seen without
  // another call; the environment system must outlive that use.
  kart.getVfx().setWetWeatherSource(environment != nullptr ? &environment->wetWeatherActive : nullptr);
}

void shutdown(Kart& kart) {
  if (KartSkidMarksSystem* skids = skidMarksOf(kart); skids != nullptr && kart.getBlobSlot() != SkidMarksRenderer::kNoBlobSlot)
    skids->freeBlobSlot(kart.getBlobSlot());
  // Once the slot is cleared, a second shutdown does not free it again and a later postBlob
  // returns early.
  kart.setBlobSlot(SkidMarksRenderer::kNoBlobSlot);
  kart.getVfx().shutdown();
}

void postBlob(Kart& kart) {
  KartSkidMarksSystem* skids = kart.getPhysics().skidMarks;
  if (skids == nullptr || kart.getBlobSlot() == SkidMarksRenderer::kNoBlobSlot) return;
  // The blob lies flat under the body: its half axes are the box's width and length.
  const KtMatrix4 body = kart.getPhysics().getTransform();
  const KtVector4 centre = body.col[3];
  const KtVector4 tangent = body.col[0];
  const KtVector4 binormal = body.col[2];
  // The shell radius is added on each side: a half extent of 0.5 and a radius of 0.05 make the
  // blob reach 0.55 from its centre.
  const float halfWidth = kart.getPhysics().halfExtents.x + kart.getPhysics().shellRadius;
  const float halfLength = kart.getPhysics().halfExtents.z + kart.getPhysics().shellRadius;
  // A ghosted kart casts no shadow; posting it invisible keeps the last blob from lingering.
  const uint8_t visible = kart.getGhostFlags().flags == 0 ? 1 : 0;
  skids->postBlob(kart.getBlobSlot(), &centre, &tangent, &binormal, kBlobMapping, visible, halfWidth, halfLength, &kBlobTint, 0);
}

} // namespace KartEffectsGlue
