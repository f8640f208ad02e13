// The effects a kart's visual effects controller starts and stops, seen through one narrow
// interface: particle handles by number, ribbons by index, and the two rear kick-up wheels.
// The pooled particle effects stand behind it in the game; tests record the calls.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>
#include <vector>

// The controller's particle handles (the numbers the interface is given).
namespace KartVFXHandle {
inline constexpr uint32_t kBoost = 0;       // 7 boost particles, effect ids 8-14
inline constexpr uint32_t kLoop = 7;        // 7 loop particles, effect ids 16-22
inline constexpr uint32_t kSuperSpeed = 14;
inline constexpr uint32_t kLightSparks = 15;
inline constexpr uint32_t kHeavySparks = 16;
inline constexpr uint32_t kDamageNose = 17;
inline constexpr uint32_t kDamageEngine = 18;
inline constexpr uint32_t kDamageLeft = 19;
inline constexpr uint32_t kDamageRight = 20;
inline constexpr uint32_t kEcm = 21;
inline constexpr uint32_t kTailwindImpact = 22;
inline constexpr uint32_t kDustBurst = 23;
inline constexpr uint32_t kBottleRocketPress = 24;
inline constexpr uint32_t kBubbleBurst = 25;  // red, blue, purple
inline constexpr uint32_t kEcmAttacker = 28;
inline constexpr uint32_t kConfettiSwarm = 29;
inline constexpr uint32_t kBurnout = 30;
inline constexpr uint32_t kDematerialise = 31;
inline constexpr uint32_t kMaterialise = 32;
inline constexpr uint32_t kTeleportTrail = 33;
inline constexpr uint32_t kPickupSwirl = 34;
inline constexpr uint32_t kScreenConfetti = 35;
inline constexpr uint32_t kScreenBoost = 36;
inline constexpr uint32_t kScreenSafetyCar = 37;
inline constexpr uint32_t kWeaponStatic = 38;
inline constexpr uint32_t kKartCollision = 39;
inline constexpr uint32_t kBadFuel = 40;
inline constexpr uint32_t kInvulnerable = 41;
inline constexpr uint32_t kStatusIcon = 42;  // good, bad, coins, other
inline constexpr uint32_t kPowerslide = 46;  // [level 0-3][right, left]
inline constexpr uint32_t kCount = 54;
inline constexpr uint32_t kExternal = 0x10000;  // handles weapons hand in for transient effects
} // namespace KartVFXHandle

// A particle parameter: value, emitter (0 every emitter), parameter id, mode (2 override).
struct KartVFXParticleParameter {
  float value = 0.0f;
  uint32_t emitter = 0;
  uint32_t id = 0;
  uint32_t mode = 0;
};

class KartVFXEffects {
public:
  virtual ~KartVFXEffects() = default;
  // The kart's pack slot takes its vanity pack.
  virtual void setPack(uint32_t slot, uint64_t packId) = 0;
  // Makes handle's effect; an empty name leaves the handle without a pool (it shows nothing).
  virtual void create(uint32_t handle, const char* name, const char* attachment, uint32_t pack) = 0;
  virtual bool hasPool(uint32_t handle) const = 0;
  virtual void play(uint32_t handle, bool persistent) = 0;
  // Emission ends; the instance is not kept (a later play restarts the effect).
  virtual void stop(uint32_t handle) = 0;
  // Every particle removed at once.
  virtual void kill(uint32_t handle) = 0;
  virtual void setTransform(uint32_t handle, const KtMatrix4& transform) = 0;
  virtual void setViewportMask(uint32_t handle, uint32_t mask) = 0;
  // Posted between the instance's lock and unlock.
  virtual void setParameter(uint32_t handle, const KartVFXParticleParameter& parameter) = 0;
  virtual void release(uint32_t handle) = 0;
  // Ribbon index 0-6 spawned at the kart's attachment point; failures leave it out.
  virtual void spawnRibbon(uint32_t ribbon, const char* name, const char* attachment) = 0;
  virtual void startRibbon(uint32_t ribbon) = 0;
  virtual void stopRibbon(uint32_t ribbon) = 0;
  virtual void destroyRibbon(uint32_t ribbon) = 0;
  // Kick-up: whether the definitions want a reload and are enabled; a wheel's definition by
  // surface tag (0: none; "RAIN" with bigRain for the heavy kind), its inputs, the wheels gone.
  virtual bool kickUpReload() const = 0;
  virtual bool kickUpEnabled() const = 0;
  virtual void setWheelEffect(uint32_t wheel, uint32_t tag, bool bigRain) = 0;
  virtual void updateWheel(uint32_t wheel, float speed, float skid) = 0;
  virtual void destroyWheels() = 0;
  // The kart's attachment point of that name, in the kart frame (zero when absent).
  virtual KtVector4 attachmentOffset(const char* name) const = 0;
};

// Keeps every call in order, for tests and the kart log; handles with a non-empty name have a pool.
class KartVFXRecorder : public KartVFXEffects {
public:
  enum class Op : uint8_t {
    SetPack, Create, Play, PlayPersistent, Stop, Kill, Transform, Viewport, Parameter, Release, SpawnRibbon,
    StartRibbon, StopRibbon, DestroyRibbon, WheelEffect, WheelUpdate, DestroyWheels
  };
  struct Call {
    Op op;
    uint32_t target;
    uint32_t a = 0;     // tag, mask, pack, parameter id
    float value = 0.0f;  // speed, parameter value
    bool operator==(const Call& o) const { return op == o.op && target == o.target; }
  };

  void setPack(uint32_t slot, uint64_t packId) override { add({Op::SetPack, slot, static_cast<uint32_t>(packId)}); }
  void create(uint32_t handle, const char* name, const char* attachment, uint32_t pack) override;
  bool hasPool(uint32_t handle) const override;
  void play(uint32_t handle, bool persistent) override { add({persistent ? Op::PlayPersistent : Op::Play, handle}); }
  void stop(uint32_t handle) override { add({Op::Stop, handle}); }
  void kill(uint32_t handle) override { add({Op::Kill, handle}); }
  void setTransform(uint32_t handle, const KtMatrix4& transform) override;
  void setViewportMask(uint32_t handle, uint32_t mask) override { add({Op::Viewport, handle, mask}); }
  void setParameter(uint32_t handle, const KartVFXParticleParameter& p) override {
    add({Op::Parameter, handle, p.id, p.value});
  }
  void release(uint32_t handle) override { add({Op::Release, handle}); }
  void spawnRibbon(uint32_t ribbon, const char*, const char*) override { add({Op::SpawnRibbon, ribbon}); }
  void startRibbon(uint32_t ribbon) override { add({Op::StartRibbon, ribbon}); }
  void stopRibbon(uint32_t ribbon) override { add({Op::StopRibbon, ribbon}); }
  void destroyRibbon(uint32_t ribbon) override { add({Op::DestroyRibbon, ribbon}); }
  bool kickUpReload() const override { return reload; }
  bool kickUpEnabled() const override { return kickUpOn; }
  void setWheelEffect(uint32_t wheel, uint32_t tag, bool bigRain) override {
    add({Op::WheelEffect, wheel, tag, bigRain ? 1.0f : 0.0f});
  }
  void updateWheel(uint32_t wheel, float speed, float skid) override {
    add({Op::WheelUpdate, wheel, 0, speed});
    lastSkid = skid;
  }
  void destroyWheels() override { add({Op::DestroyWheels, 0}); }
  KtVector4 attachmentOffset(const char*) const override { return offset; }

  // The calls of op, in order.
  std::vector<uint32_t> targets(Op op) const;
  void clear() { calls.clear(); }

  std::vector<Call> calls;
  std::vector<KtMatrix4> transforms;  // every setTransform, in order
  bool reload = false;
  bool kickUpOn = true;
  float lastSkid = 0.0f;
  KtVector4 offset;  // every attachment point's offset

private:
  void add(const Call& call) { calls.push_back(call); }
  std::vector<bool> m_pooled = std::vector<bool>(KartVFXHandle::kCount, false);
};
