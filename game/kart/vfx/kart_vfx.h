// A kart's visual effects controller: boost trails by strength, damage sparks, state and
// power-up effects, status icons, rear-wheel powerslide and kick-up, and effects that follow
// the kart for a while. Long-running effects are requests in a mask of effect ids that the
// controller turns into start and stop calls once a frame. It also spawns the kart's ribbons
// (world objects of the template "RibbonEffect" carrying a RibbonComponent) on its points.
#pragma once

#include "base/containers/kt_pooled_list.h"
#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "framework/message_system.h"
#include "track/effects/attachment_helper.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_module.h"

#include <cstdint>

class Kart;
class KartVFXEffects;
class KtAttachmentHierarchy;
class KtGameComponentHierarchy;
class KtIAllocPool;
class KtWorldObjectControlModule;
class RibbonComponent;
class TrackSpaceVolume;
struct RaceEntrantSlot;

class KartRibbonRecord {
public:
  virtual ~KartRibbonRecord() = default;
  // Takes the object and finds its RibbonComponent (null when it has none).
  virtual void bindWorldObject(KtWorldObjectHandle object, KtWorldObjectModule* worldObjects);

  KtWorldObjectHandle worldObject = nullptr;
  // The object's id when bound: the kart's going may have taken the object with it first.
  KtWorldObjectId worldObjectId;
  RibbonComponent* ribbon = nullptr;
};

class KartVFX {
public:
  static constexpr uint32_t kNoEffect = 45;
  static constexpr uint32_t kTransients = 10;
  static constexpr uint64_t kRestricted = 0xFull << 29;  // ids 29-32 pass outside full mode
  static constexpr uint16_t kWetSeen = 1u << 0;
  static constexpr uint16_t kBoosting = 1u << 1;
  static constexpr uint16_t kSuperSpeedPlaying = 1u << 2;
  static constexpr uint16_t kCreated = 1u << 9;
  static constexpr uint32_t kRainTag = 0x4E494152u;  // "RAIN" read as a little-endian word

  static constexpr const char* kRibbonTemplate = "RibbonEffect";

  // allocator holds the ribbon records (null: no ribbons).
  explicit KartVFX(KtIAllocPool* allocator = nullptr);
  ~KartVFX();
  KartVFX(const KartVFX&) = delete;
  KartVFX& operator=(const KartVFX&) = delete;

  // Links the kart and its effects and subscribes the four events on bus (null: none).
  void initialise(Kart* owner, KartVFXEffects* effects, MessageSystem* bus);
  // The ribbons' side: kartRoot is the kart's world-object root (it carries the attachment points).
  void initialise(KtGameComponentHierarchy* kartRoot, KtWorldObjectControlModule* control, KtAttachmentHierarchy* hierarchy);
  // A ribbon world object on the kart's point of that name; null when it cannot be made.
  KartRibbonRecord* spawnRibbon(const char* name, const char* attachment);
  // 2 when the record is not this kart's; it is still destroyed.
  KtErrorCode destroyRibbon(KartRibbonRecord* record);
  uint32_t getRibbonCount() const { return m_ribbons.count(); }
  AttachmentHelper& attachments() { return m_attachments; }
  // Transients, speed, first-update creation, boost end, super speed, rear kick-up, masks.
  void update(float dt, const TrackSpaceVolume* volume);
  void setVisibility(bool enabled, bool full);
  // Boost ids cleared, wheels and ribbons destroyed, every handle released, spawned ribbons gone.
  void shutdown();
  // Whether the environment's wet weather is on (null: never).
  void setWetWeatherSource(const bool* wet) { m_wetWeather = wet; }

  // The request operations of other parts.
  void startTailwind() { request(6, true); }
  void stopTailwind() { request(6, false); }
  void requestHeavySparks() { request(30, true); }
  void clearSparks() { requested &= ~((1ull << 29) | (1ull << 30)); }
  void startECM() { request(33, true); }
  void stopECM() { request(33, false); }
  void startECMAttacker() { request(34, true); }
  void stopECMAttacker() { request(34, false); }
  void startConfettiSwarm() { request(36, true); }
  void stopConfettiSwarm() { request(36, false); }
  void startBurnout() { request(37, true); }
  void stopBurnout() { request(37, false); }
  // Direct plays and stops of single effects.
  void playTailwindImpact();
  void playBubbleBurst(uint32_t colour);
  void playDustBurst();
  void playDamageParts();
  void playBottleRocketPress();
  void stopBottleRocketPress();
  void playTeleportTrail();
  void stopTeleportTrail();
  void playDematerialise();
  void stopDematerialise();
  void playMaterialise();
  void stopMaterialise();
  void playCollisionEffect(const KtMatrix4& transform);
  void playScreenConfetti();
  void stopScreenConfetti();
  void stopScreenEffects();
  void startBadFuel();
  void stopBadFuel();
  void startInvulnerable();
  void stopInvulnerable();
  // handle follows the kart at the attachment's offset plus transform's position for lifetime s.
  void playTransientEffect(uint32_t handle, const char* attachment, float lifetime, const KtMatrix4& transform);
  // 0-3 while powersliding (charging, low, medium, high), 5 otherwise.
  void setPowerslideLevel(int32_t level);
  // The events (public for the bus's delegates).
  void onBoostApplied(uint32_t boostType, const Kart* kart, uint32_t started);
  void onIconTrigger(const Kart* kart, uint32_t on, uint32_t icon);
  void onViewportChanged(const RaceEntrantSlot* entrantA, const RaceEntrantSlot* entrantB);
  void onWetWeatherStart() { flags |= kWetSeen; }
  // Switches one effect id on or off.
  void setEffect(uint32_t id, bool on);

  struct Transient {
    uint32_t handle = 0;
    bool active = false;
    float timeLeft = 0.0f;
    KtVector4 localOffset;
  };

  Kart* kart = nullptr;
  KartVFXEffects* effects = nullptr;
  float speed = 0.0f;
  float speedChange = 0.0f;
  uint32_t lastSurfaceTag[4] = {};
  uint32_t boostEffectIds[6] = {kNoEffect, kNoEffect, kNoEffect, kNoEffect, kNoEffect, kNoEffect};
  uint16_t flags = 0;
  Transient transient[kTransients];
  uint64_t requested = 0;
  uint64_t active = 0;
  bool enabled = true;
  bool full = true;
  int32_t powerslideLevel = 5;
  uint32_t viewportCount = 1;  // views on the screen, as the kart system sees them
  // Whether the first update made the effects (they are made once).
  bool created() const { return (flags & kCreated) != 0; }

private:
  void request(uint32_t id, bool on) {
    if (on)
      requested |= 1ull << id;
    else
      requested &= ~(1ull << id);
  }
  void createEffects();
  void applyMasks();
  void endBoost();
  void updateSuperSpeed();
  void updateWheelKickUp(int32_t physicsWheel, uint32_t index, const TrackSpaceVolume* volume);
  void restart(uint32_t handle);  // stop, then play (not persistent)
  void restartPersistent(uint32_t handle);
  uint32_t viewportMask() const;
  bool wetWeather() const { return m_wetWeather != nullptr && *m_wetWeather; }
  void onBoostMessage(MessageRecord* record);
  void onIconMessage(MessageRecord* record);
  void onViewportMessage(MessageRecord* record);
  void onWetMessage(MessageRecord*) { onWetWeatherStart(); }

  KtIAllocPool* m_allocator;
  KtWorldObjectControlModule* m_control = nullptr;
  AttachmentHelper m_attachments{nullptr, static_cast<KtGameComponentHierarchy*>(nullptr)};
  KtPooledList<KartRibbonRecord*> m_ribbons;
  const bool* m_wetWeather = nullptr;
  float m_lastSpeed = 0.0f;
  MessageDelegate m_wet;
  MessageDelegate m_boost;
  MessageDelegate m_viewport;
  MessageDelegate m_icon;
};
