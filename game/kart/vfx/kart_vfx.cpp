// The kart visual effects controller: effect creation, the request masks, boosts, kick-up,
// powerslide, transients and the events it hears.
#include "kart/vfx/kart_vfx.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/kart_icon_vfx_trigger.h"
#include "kart/kart.h"
#include "kart/vfx/kart_vfx_definitions.h"
#include "kart/vfx/kart_vfx_effects.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "track/effects/effect_spawn.h"
#include "track/effects/particle_effect_list.h"
#include "track/effects/ribbon_effect.h"
#include "track/surface_material_properties.h"
#include "track/track_space_volume.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_store.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace KartVFXHandle;
namespace Defs = KartVFXDefinitions;

namespace {
constexpr float kSpeedJump = 500.0f;  // a larger change is a teleport, not acceleration

// The boost event as it lies in the message: header first, then the payload. onBoostMessage casts
// the raw record to this type, so field order and sizes must match what the sender writes.
struct BoostAppliedRecord {
  MessageRecord header;
  uint32_t type;
  Kart* kart;
  uint8_t started;
};
// The two entrants whose viewport assignment changed. onViewportChanged takes either one as a
// match for its own kart.
struct ViewportRecord {
  MessageRecord header;
  const RaceEntrantSlot* entrant;
  const RaceEntrantSlot* previous;
};

// Turns v by the matrix's first three columns and leaves out the translation in col[3], so w comes
// back as 0. For v = (1, 0, 0) the result is col[0].
KtVector4 applyRotation(const KtMatrix4& m, const KtVector4& v) {
  return {m.col[0].x * v.x + m.col[1].x * v.y + m.col[2].x * v.z, m.col[0].y * v.x + m.col[1].y * v.y + m.col[2].y * v.z,
          m.col[0].z * v.x + m.col[1].z * v.y + m.col[2].z * v.z, 0.0f};
}

// Adds an offset to a position and sets w to 1, whatever w the inputs had, so the sum can serve as
// a matrix's translation column.
KtVector4 plus(const KtVector4& a, const KtVector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }
} // namespace

KartVFX::KartVFX(KtIAllocPool* allocator)
    : m_allocator(allocator),
      m_ribbons(allocator),
      m_wet(MessageDelegate::Callback::fromMember(this, &KartVFX::onWetMessage)),
      m_boost(MessageDelegate::Callback::fromMember(this, &KartVFX::onBoostMessage)),
      m_viewport(MessageDelegate::Callback::fromMember(this, &KartVFX::onViewportMessage)),
      m_icon(MessageDelegate::Callback::fromMember(this, &KartVFX::onIconMessage)) {}

KartVFX::~KartVFX() { shutdown(); }  // the delegates unsubscribe themselves

// Stores the links and subscribes, but creates no effects: that waits for the first update, when
// the kart's entrant is read for its vanity pack and suffix. With a null bus the handlers can
// still be called directly.
void KartVFX::initialise(Kart* owner, KartVFXEffects* fx, MessageSystem* bus) {
  kart = owner;
  effects = fx;
  if (bus == nullptr) return;
  (void)bus->subscribe("WETWEATHERSTART", &m_wet);
  (void)bus->subscribe("BOOSTAPPLIED", &m_boost);
  (void)bus->subscribe("VIEWPORTCHANGED", &m_viewport);
  (void)bus->subscribe("KARTICONVFXTRIGGER", &m_icon);
}

// The views the kart's entrant is shown in, as bits. Without a kart or an entrant it is 0, which
// playScreenConfetti takes as a reason to play nothing.
uint32_t KartVFX::viewportMask() const {
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  return entrant != nullptr ? entrant->viewportMask : 0;
}

// Fills the handles from the definition tables. Boost particles come from the kart's own pack,
// number index + 1, so kart 0 uses pack 1 and kart 3 uses pack 4; loops, roster and powerslide
// effects use pack 0. update calls this once, guarded by kCreated.
void KartVFX::createEffects() {
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  const uint32_t pack = kart != nullptr ? static_cast<uint32_t>(kart->getIndex()) + 1 : 1;
  // a kart with no vanity set takes its boosts from the default pack, as the other effects do
  const uint64_t vanity = entrant != nullptr ? entrant->vanityPackId : 0;
  // The pack is assigned before the boost effects below are created from it.
  effects->setPack(pack, vanity != 0 ? vanity : DefaultParticlePack);
  const char* suffix = entrant != nullptr ? entrant->vanitySuffix : "";
  for (uint32_t i = 0; i < 7; ++i) {
    const Defs::KeyPair& boost = Defs::kBoostParticles[i];
    // An empty table entry is skipped without closing the gap, so handle kBoost + i still belongs
    // to entry i and setEffect can compute it from the effect id.
    if (boost.name == nullptr) continue;
    char name[50];
    std::snprintf(name, sizeof(name), "%s%s", Defs::text(boost.name), suffix);
    effects->create(kBoost + i, name, Defs::text(boost.attachment), pack);
  }
  for (uint32_t i = 0; i < 7; ++i) {
    const Defs::KeyPair& loop = Defs::kLoopParticles[i];
    if (loop.name != nullptr) effects->create(kLoop + i, Defs::text(loop.name), Defs::text(loop.attachment), 0);
  }
  for (uint32_t i = 0; i < 7; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "%s", Defs::text(Defs::kRibbons[i].name));  // ribbon names keep 15 characters
    effects->spawnRibbon(i, name, Defs::text(Defs::kRibbons[i].attachment));
  }
  for (uint32_t i = 0; i < Defs::kRosterCount; ++i) {
    const Defs::Roster& r = Defs::kRoster[i];
    effects->create(r.handle, Defs::text(r.name), r.attachment != nullptr ? Defs::text(r.attachment) : "", 0);
  }
  // Two handles for each level, right wheel on the even offset and left on the odd: level 2 gets
  // kPowerslide + 4 and + 5. setPowerslideLevel relies on the same layout.
  for (uint32_t level = 0; level < 4; ++level) {
    effects->create(kPowerslide + level * 2, Defs::text(Defs::kPowerslide[level]), "rear_wheel_right", 0);
    effects->create(kPowerslide + level * 2 + 1, Defs::text(Defs::kPowerslide[level]), "rear_wheel_left", 0);
  }
  // Set last, because setEffect and the direct plays test it before they touch a handle. The rest
  // of this same update already sees it, so requests made before creation start in the first
  // frame.
  flags |= kCreated;
}

// The per-frame step, and its order matters: speed is computed before the wheels read it, effects
// exist before anything switches them, endBoost clears its flag before updateSuperSpeed tests it,
// and applyMasks runs last so that requests dropped by endBoost stop in the same frame.
void KartVFX::update(float dt, const TrackSpaceVolume* volume) {
  if (kart == nullptr || effects == nullptr) return;
  const KtMatrix4& world = *kart->getWorldTransform();
  // Carries the followed effects along with the kart. An unrotated kart at (10, 0, 5) with local
  // offset (0, 1, -2) puts the effect at (10, 1, 3). With 0.05 s left and steps of 0.02 s an entry
  // is placed three times, then its slot is free.
  for (Transient& t : transient) {
    if (!t.active) continue;
    KtMatrix4 placed = world;
    placed.col[3] = plus(applyRotation(world, t.localOffset), world.col[3]);
    effects->setTransform(t.handle, placed);
    t.timeLeft -= dt;
    if (t.timeLeft <= 0.0f) t.active = false;  // the effect itself runs on
  }
  // a remote kart goes as fast as its peer last said
  const KtVector4 v = kart->isLocal() ? kart->getHandling().velocity : kart->getNetSmoothing().getNewestVelocity();
  speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The change since the last update, not divided by dt. A rise from 40 to 45 gives 5; a rise from
  // 0 to 600 exceeds kSpeedJump and counts as 0, so a respawned or moved kart does not throw up a
  // burst at its wheels.
  speedChange = speed - m_lastSpeed;
  if (speedChange > kSpeedJump) speedChange = 0.0f;
  m_lastSpeed = speed;
  if (!created()) createEffects();
  endBoost();
  updateSuperSpeed();
  updateWheelKickUp(2, 2, volume);
  updateWheelKickUp(3, 3, volume);
  applyMasks();
}

// Ends the boost display once the kart has neither an active boost nor boost time left. It just
// withdraws the requests; applyMasks makes the stop calls later in the update.
void KartVFX::endBoost() {
  if ((flags & kBoosting) == 0 || kart->getActiveBoost(nullptr, nullptr) != 0) return;
  if (kart->hasBoostTime()) return;
  flags &= static_cast<uint16_t>(~kBoosting);
  for (uint32_t& id : boostEffectIds) {
    if (id < kNoEffect) request(id, false);
    id = kNoEffect;
  }
}

// Wants the super speed effect while no boost is showing, the entrant has a player with the
// configured play assist, and the speed ratio is above the configured minimum. Effect 44 is
// switched here directly and does not pass through the request mask.
void KartVFX::updateSuperSpeed() {
  const Entrant* entrant = kart->getEntrant();
  const Player* player = entrant != nullptr ? entrant->player : nullptr;
  const bool wanted = (flags & kBoosting) == 0 && player != nullptr &&
                      player->hasPlayAssist(Defs::integer("kart_vfx.superSpeed.playassist_id")) &&
                      kart->getAbsSpeedRatio() > Defs::number("kart_vfx.superSpeed.minspeed_percentage");
  // setEffect updates kSuperSpeedPlaying itself, so comparing with the flag gives one call per
  // change instead of one per frame.
  if (wanted != ((flags & kSuperSpeedPlaying) != 0)) setEffect(44, wanted);
}

// Chooses what a wheel throws up. physicsWheel picks the ground contact and index the effect's
// wheel; update passes the same number for both. Tag 0 means nothing: no contact, no surface, a
// visible bubble, or a powerslide at levels 0 to 3, which has wheel effects of its own.
void KartVFX::updateWheelKickUp(int32_t physicsWheel, uint32_t index, const TrackSpaceVolume* volume) {
  const KartWheelContact& contact = kart->getPhysics().ground[physicsWheel];
  // Rain needs one of these signs and also kWetSeen from the wet weather event. Wet tyres alone,
  // without that event, still give the surface's own tag.
  const bool rainFlag = kart->hasWetTyres() || kart->getRainCloud() != 0 || wetWeather();
  const bool covered = volume != nullptr && volume->getUnderCover() != 0;
  uint32_t tag = 0;
  if (contact.valid != 0 && contact.surface != nullptr && !kart->isBubbleVisible() && powerslideLevel >= 5)
    tag = (flags & kWetSeen) != 0 && rainFlag && !covered ? kRainTag : contact.surface->nameTag;
  // kWetSeen is kept under cover and while the volume is unknown, so a kart leaving a tunnel in
  // the rain gets the rain effect back without a new event.
  if (volume != nullptr && !covered && !rainFlag) flags &= static_cast<uint16_t>(~kWetSeen);  // the rain is over
  // The definition is set again when the tag changes or the effects ask for a reload. On an
  // unchanged surface just the speed values below are passed on.
  if (tag != lastSurfaceTag[index] || effects->kickUpReload()) {
    const Entrant* entrant = kart->getEntrant();
    const bool bigRain = wetWeather() && (entrant == nullptr || entrant->rainSelection == 0);
    // Front wheels and a disabled kick-up get no definition.
    const bool defined = index >= 2 && effects->kickUpEnabled();
    effects->setWheelEffect(index, defined ? tag : 0, defined && tag == kRainTag && bigRain);
    lastSurfaceTag[index] = tag;
  }
  effects->updateWheel(index, std::fabs(speed), kart->isAccelerating() ? std::fabs(speedChange) : 0.0f);
}

// Turns the difference between the requested and active masks into start and stop calls. Requests
// made and withdrawn between two updates cancel out and cause no call.
void KartVFX::applyMasks() {
  if (requested == active) return;
  if (enabled) {
    // Outside full mode ids 29 to 32 get through. With ids 0 and 30 requested, the sparks of id 30
    // start and ribbon 0 does not.
    const uint64_t effective = full ? requested : requested & kRestricted;
    for (uint32_t id = 0; id < 64; ++id) {
      const uint64_t bit = 1ull << id;
      if ((effective & bit) != 0 && (active & bit) == 0) setEffect(id, true);
      if ((active & bit) != 0 && (effective & bit) == 0) setEffect(id, false);
    }
  }
  // Takes requested itself, including ids held back by the restriction and ids asked for while
  // hidden. setVisibility reads from it what to start when the kart is shown again.
  active = requested;
}

// Hiding stops the active effects but leaves their bits in place, as the list of what to bring
// back. The mode is stored even when the visibility itself does not change.
void KartVFX::setVisibility(bool enable, bool fullMode) {
  full = fullMode;
  if (enable == enabled) return;
  enabled = enable;
  if (enable) {
    // Read before active is cleared. The cleared mask makes the next applyMasks compare against
    // nothing and fill it again from requested.
    const uint64_t former = active & (full ? ~0ull : kRestricted);
    active = 0;
    for (uint32_t id = 0; id < 64; ++id)
      if ((former >> id & 1u) != 0) setEffect(id, true);
  } else {
    for (uint32_t id = 0; id < 64; ++id)
      if ((active >> id & 1u) != 0) setEffect(id, false);
  }
}

// Maps an effect id to its handle and call: 0-6 are ribbons, 8-14 boost particles, 16-22 loops,
// the rest single effects. Id 9 plays kBoost + 1 and id 18 plays kLoop + 2. Ids without a branch,
// such as 7 or 35, do nothing.
void KartVFX::setEffect(uint32_t id, bool on) {
  if (!created()) return;  // no handle has a pool before the first update
  if (id <= 6) {
    on ? effects->startRibbon(id) : effects->stopRibbon(id);
  } else if (id >= 8 && id <= 14) {
    on ? effects->play(kBoost + id - 8, true) : effects->stop(kBoost + id - 8);
  } else if (id >= 16 && id <= 22) {
    on ? effects->play(kLoop + id - 16, true) : effects->stop(kLoop + id - 16);
  } else if (id == 29 || id == 30) {
    const uint32_t mine = id == 29 ? kLightSparks : kHeavySparks;
    // Light and heavy sparks exclude each other. If both are newly requested in one frame,
    // applyMasks reaches 29 first and 30 after it, so the heavy ones stay.
    if (on) effects->stop(id == 29 ? kHeavySparks : kLightSparks);
    on ? effects->play(mine, true) : effects->stop(mine);
  } else if (id == 33) {
    if (!on) return effects->stop(kEcm);
    effects->play(kEcm, true);
    // The static is an extra on top of kEcm and may have no pool. It is limited to the views of
    // this kart's entrant, so other players' views do not show it.
    if (!effects->hasPool(kWeaponStatic)) return;
    effects->stop(kWeaponStatic);
    effects->play(kWeaponStatic, false);
    effects->setTransform(kWeaponStatic, KtMatrix4{});
    effects->setViewportMask(kWeaponStatic, viewportMask());
  } else if (id == 34) {
    // Stopped in both cases, so switching on restarts an effect that is still playing.
    effects->stop(kEcmAttacker);
    if (on) effects->play(kEcmAttacker, true);
  } else if (id == 36 || id == 37) {
    const uint32_t handle = id == 36 ? kConfettiSwarm : kBurnout;
    on ? effects->play(handle, true) : effects->stop(handle);
  } else if (id == 44) {
    const bool playing = (flags & kSuperSpeedPlaying) != 0;
    if (on && !playing) {
      effects->play(kSuperSpeed, true);
      flags |= kSuperSpeedPlaying;
    } else if (!on && playing) {
      effects->stop(kSuperSpeed);
      flags &= static_cast<uint16_t>(~kSuperSpeedPlaying);
    }
  }
}

// Replaces the boost display with the one for the new type. The ids are remembered in
// boostEffectIds so that endBoost, or the next boost, can withdraw exactly these requests.
void KartVFX::onBoostApplied(uint32_t boostType, const Kart* boosted, uint32_t started) {
  // The bus carries the boosts of other karts too. The null test keeps an event without a kart
  // from matching a controller without one.
  if (boosted != kart || kart == nullptr) return;
  for (uint32_t& id : boostEffectIds) {
    if (id < kNoEffect) request(id, false);
    id = kNoEffect;
  }
  // What the old boost showed stops now; the new one starts with the next update.
  if (enabled) applyMasks();
  // Matters while hidden, when applyMasks was not called: the old boost's bits leave active, so
  // showing the kart again does not bring them back. Without the stop pass above, a second boost
  // of the same type would leave the mask unchanged and nothing would restart.
  active = requested;
  uint32_t chosen[6] = {kNoEffect, kNoEffect, kNoEffect, kNoEffect, kNoEffect, kNoEffect};
  auto choose = [&](uint32_t r0, uint32_t r1, uint32_t p0, uint32_t p1, uint32_t loop) {
    chosen[0] = r0;
    chosen[1] = r1;
    chosen[3] = p0;
    chosen[4] = p1;
    chosen[5] = loop;
  };
  // The first match wins, so type 3 is shown as type 1: ribbons 0 and 1, particles 8 and 9, loop
  // 16, which makes the request mask 0x10303. The second case needs both bits of 0x40000020. A
  // type with no match leaves every id at kNoEffect, and nothing is requested.
  if ((boostType & 1u) != 0)
    choose(0, 1, 8, 9, 16);
  else if ((boostType & 2u) != 0 || (boostType & 0x40000020u) == 0x40000020u)
    choose(2, 3, 10, 11, 18);
  else if ((boostType & 4u) != 0)
    choose(4, 5, 12, 13, 20);
  for (uint32_t i = 0; i < 6; ++i) boostEffectIds[i] = chosen[i];
  // A boost that has not started and has no time left requests nothing and does not set kBoosting.
  if (started == 0 && !kart->hasBoostTime()) return;
  for (uint32_t id : boostEffectIds)
    if (id < kNoEffect) request(id, true);
  flags |= kBoosting;
}

// Status icons bypass the request mask: the event plays or ends handle kStatusIcon + icon at once.
// Events before the first update are dropped, not kept for later.
void KartVFX::onIconTrigger(const Kart* target, uint32_t on, uint32_t icon) {
  if (target != kart || icon >= 4 || !created()) return;  // icon 4 has no effect
  if (on != 0) {
    effects->play(kStatusIcon + icon, false);
  } else {
    effects->stop(kStatusIcon + icon);
    effects->kill(kStatusIcon + icon);
  }
}

// Screen effects carry a copy of the viewport mask, so it must be written again when this entrant
// gains or loses a view. The mask is read from the entrant now, not from the event.
void KartVFX::onViewportChanged(const RaceEntrantSlot* a, const RaceEntrantSlot* b) {
  const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
  if (entrant == nullptr || !created() || (a != entrant && b != entrant)) return;
  for (uint32_t handle : {kWeaponStatic, kScreenConfetti, kScreenBoost, kScreenSafetyCar})
    effects->setViewportMask(handle, entrant->viewportMask);
}

// The size is tested before the cast, so a record too short for the payload is ignored instead of
// being read past its end. The icon and viewport handlers do the same.
void KartVFX::onBoostMessage(MessageRecord* record) {
  if (record->size < sizeof(BoostAppliedRecord)) return;
  const auto* r = reinterpret_cast<const BoostAppliedRecord*>(record);
  onBoostApplied(r->type, r->kart, r->started);
}

void KartVFX::onIconMessage(MessageRecord* record) {
  if (record->size < sizeof(KartIconVfxTrigger)) return;
  const auto* r = reinterpret_cast<const KartIconVfxTrigger*>(record);
  onIconTrigger(r->kart, r->on, r->icon);
}

void KartVFX::onViewportMessage(MessageRecord* record) {
  if (record->size < sizeof(ViewportRecord)) return;
  const auto* r = reinterpret_cast<const ViewportRecord*>(record);
  onViewportChanged(r->entrant, r->previous);
}

void KartVFX::restart(uint32_t handle) {
  if (!created()) return;
  effects->stop(handle);
  effects->play(handle, false);
}

void KartVFX::restartPersistent(uint32_t handle) {
  if (!created()) return;
  effects->stop(handle);
  effects->play(handle, true);
}

void KartVFX::playTailwindImpact() {
  if (created()) effects->play(kTailwindImpact, false);
}
void KartVFX::playBubbleBurst(uint32_t colour) {
  if (colour < 3) restart(kBubbleBurst + colour);
}
// The transform is set after the restart and puts the burst where the physics body is at this
// moment. The kart needs no null test of its own: created() becomes true only in an update that
// had a kart.
void KartVFX::playDustBurst() {
  restart(kDustBurst);
  if (created()) effects->setTransform(kDustBurst, kart->getPhysics().getTransform());
}
void KartVFX::playDamageParts() {
  restart(kDamageNose);
  restart(kDamageLeft);
  restart(kDamageRight);
}
void KartVFX::playBottleRocketPress() { restart(kBottleRocketPress); }
void KartVFX::stopBottleRocketPress() {
  if (created()) effects->stop(kBottleRocketPress);
}
void KartVFX::playTeleportTrail() {
  if (created()) effects->play(kTeleportTrail, false);
}
void KartVFX::stopTeleportTrail() {
  if (created()) effects->stop(kTeleportTrail);
}
void KartVFX::playDematerialise() { restart(kDematerialise); }
void KartVFX::stopDematerialise() {
  if (created()) effects->stop(kDematerialise);
}
void KartVFX::playMaterialise() { restart(kMaterialise); }
void KartVFX::stopMaterialise() {
  if (created()) effects->stop(kMaterialise);
}
// The caller gives the place of the impact, so the transform is written after the restart and not
// derived from the kart.
void KartVFX::playCollisionEffect(const KtMatrix4& transform) {
  if (!created() || !effects->hasPool(kKartCollision)) return;
  restart(kKartCollision);
  effects->setTransform(kKartCollision, transform);
}
// A kart that no view shows gets no confetti. The mask and parameter are set after play, on the
// effect just started.
void KartVFX::playScreenConfetti() {
  const uint32_t mask = viewportMask();
  if (mask == 0 || !created()) return;
  effects->play(kScreenConfetti, true);
  effects->setViewportMask(kScreenConfetti, mask);
  // Two views share the screen: the confetti falls faster.
  if (viewportCount == 2)
    effects->setParameter(kScreenConfetti, KartVFXParticleParameter{3.5f, 0, 14, 2});
}
void KartVFX::stopScreenConfetti() {
  if (!created()) return;
  effects->kill(kScreenConfetti);
  effects->stop(kScreenConfetti);
}
void KartVFX::stopScreenEffects() {
  stopScreenConfetti();
  if (!created()) return;
  effects->stop(kScreenBoost);
  effects->stop(kScreenSafetyCar);
}
void KartVFX::startBadFuel() { restartPersistent(kBadFuel); }
void KartVFX::stopBadFuel() {
  if (created()) effects->stop(kBadFuel);
}
void KartVFX::startInvulnerable() { restartPersistent(kInvulnerable); }
void KartVFX::stopInvulnerable() {
  if (created()) effects->stop(kInvulnerable);
}

// Places the effect at once and enters it in the table, so that update moves it from the next
// frame on. Replacing a busy entry 0 ends just the following; its effect is not stopped here.
void KartVFX::playTransientEffect(uint32_t handle, const char* attachment, float lifetime, const KtMatrix4& transform) {
  if (kart == nullptr || effects == nullptr) return;
  Transient* slot = &transient[0];  // all busy: entry 0 is replaced
  for (Transient& t : transient)
    if (!t.active) {
      slot = &t;
      break;
    }
  slot->active = true;
  slot->handle = handle;
  slot->timeLeft = lifetime;
  const KtVector4 point = effects->attachmentOffset(attachment);
  // The attachment's offset plus the translation of transform, stored in the kart's own axes so
  // that update can turn it with the kart.
  slot->localOffset = {point.x + transform.col[3].x, point.y + transform.col[3].y, point.z + transform.col[3].z, 0.0f};
  KtMatrix4 placed = *kart->getWorldTransform();
  placed.col[3] = plus(applyRotation(transform, slot->localOffset), placed.col[3]);
  effects->setTransform(handle, placed);
}

// Swaps the rear-wheel pair of the old level for that of the new one. Going from 1 to 2 ends
// offsets 2 and 3 and starts 4 and 5; going to 5 just ends the old pair and lets the kick-up
// return. Repeating the current level does nothing, so callers may set it every frame.
void KartVFX::setPowerslideLevel(int32_t level) {
  if (level == powerslideLevel) return;
  if (created() && powerslideLevel >= 0 && powerslideLevel <= 3)
    for (uint32_t side = 0; side < 2; ++side) {
      effects->kill(kPowerslide + static_cast<uint32_t>(powerslideLevel) * 2 + side);
      effects->stop(kPowerslide + static_cast<uint32_t>(powerslideLevel) * 2 + side);
    }
  powerslideLevel = level;
  if (level >= 0 && level <= 3)
    for (uint32_t side = 0; side < 2; ++side) restart(kPowerslide + static_cast<uint32_t>(level) * 2 + side);
}

// May run more than once, as the destructor calls it again: the ribbon list is then empty and
// effects is null. The loop ends because destroyRibbon removes the first node each time.
void KartVFX::shutdown() {
  for (uint32_t& id : boostEffectIds) id = kNoEffect;
  while (m_ribbons.first() != nullptr) (void)destroyRibbon(m_ribbons.first()->element());
  (void)m_ribbons.setCapacity(0, KtPooledList<KartRibbonRecord*>::kUnbounded);
  if (effects == nullptr) return;
  effects->destroyWheels();
  for (uint32_t i = 0; i < 7; ++i) effects->destroyRibbon(i);
  for (uint32_t handle = 0; handle < kCount; ++handle) effects->release(handle);
  // The link is dropped, not deleted, so the effects object stays its owner's to free. From here
  // on update returns at once.
  effects = nullptr;
}

// The id is copied because the object may be gone when the ribbon is destroyed, and it must not be
// read then. A null object resets the three fields.
void KartRibbonRecord::bindWorldObject(KtWorldObjectHandle object, KtWorldObjectModule*) {
  worldObject = object;
  worldObjectId = object != nullptr ? object->id : KtWorldObjectId{};
  ribbon = object != nullptr && object->root != nullptr
               ? static_cast<RibbonComponent*>(KtGameObjectInstance::findComponent(object->root, &RibbonComponent::s_typeInfo))
               : nullptr;
}

// The parameter kart hides the member of that name: here it is the component root with the
// attachment points, and the member stays as it was. Until this has run with a control module,
// spawnRibbon returns null.
void KartVFX::initialise(KtGameComponentHierarchy* kart, KtWorldObjectControlModule* control, KtAttachmentHierarchy* hierarchy) {
  m_control = control;
  m_attachments.bind(hierarchy, kart);
}

KartRibbonRecord* KartVFX::spawnRibbon(const char* name, const char* attachment) {
  if (m_allocator == nullptr || m_control == nullptr) return nullptr;  // a controller without ribbons
  // Zero-filled and copied one byte short of its size, so the name is always terminated: 15
  // characters are kept and the rest is cut. A null name becomes an empty one.
  char effectName[16] = {};
  std::strncpy(effectName, name != nullptr ? name : "", sizeof(effectName) - 1);
  KtWorldObjectHandle object = nullptr;
  if (KtErrorCode code = EffectSpawn::spawn(m_control, kRibbonTemplate, "RibbonComponent", {{"effectName", "dstring", effectName}}, object)) {
    KtLog::outputArgs("GAME", "KartVFX: ribbon %s not spawned (code %d)\n", effectName, code);
    return nullptr;
  }
  auto* record = ktPoolNew<KartRibbonRecord>(m_allocator);
  // The object already exists here, so a failed allocation or append must undo both halves before
  // returning null. Otherwise it would stay in the world with no record to destroy it by.
  if (record == nullptr || m_ribbons.append(record) != 0) {
    if (record != nullptr) ktPoolDelete(m_allocator, record);
    (void)m_control->destroyInstance(object);
    (void)KT_FAIL(KtErr::kNoMemory, "KartVFX: no room for ribbon %s", effectName);
    return nullptr;
  }
  record->bindWorldObject(object, nullptr);
  // A missing point is only logged. The record is still returned, and the ribbon exists without
  // being attached.
  if (m_attachments.attachToPointByName(attachment, object) != 0)
    KtLog::outputArgs("GAME", "KartVFX: ribbon %s has no point %s on its kart\n", effectName, attachment != nullptr ? attachment : "");
  return record;
}

// Detaches, unlinks, destroys the object and frees the record, in that order. The caller's pointer
// is invalid afterwards, even when kNotFound is returned for a record that was not in this kart's
// list.
KtErrorCode KartVFX::destroyRibbon(KartRibbonRecord* record) {
  if (record == nullptr) return KtError::setLast(KtErr::kNotFound);
  // A kart despawned before its ribbons (a run ended mid-race) took their objects with it: those
  // are neither detached nor destroyed again.
  const bool live = record->worldObject != nullptr && m_control != nullptr && m_control->isLive(record->worldObjectId, record->worldObject);
  // Detached while the object still exists, so the attachments keep no entry for an instance about
  // to be destroyed.
  if (live) (void)m_attachments.detachInstance(record->worldObject);
  KtPooledList<KartRibbonRecord*>::Node* found = nullptr;
  for (auto* node = m_ribbons.first(); node != nullptr && found == nullptr; node = m_ribbons.nextOf(node))
    if (node->element() == record) found = node;
  if (found != nullptr) m_ribbons.remove(found);
  if (live) (void)m_control->destroyInstance(record->worldObject);
  ktPoolDelete(m_allocator, record);
  KT_FAIL_IF(found == nullptr, KtErr::kNotFound, "KartVFX: ribbon %p is not this kart's", static_cast<void*>(record));
  return 0;
}

