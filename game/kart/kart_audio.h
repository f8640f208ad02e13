// The kart's sound controller: its three sound objects, the engine loop and revs, the ground
// surface, landing and wet-weather sounds, the boost whoosh, brake and collision sounds, and the
// wrappers through which the rest of the kart plays sounds on its own objects.
#pragma once

#include "framework/message_system.h"

#include <cstdint>

class Kart;
struct AudioSoundObject;
struct SurfaceMaterialProperties;
struct KtVector4;

class KartAudioEngine {
public:
  static constexpr uint32_t kSlots = 6;
  // Start and stop events of the six loop slots; only slot 5 is heard positionally.
  static constexpr int32_t kStart[kSlots] = {141, 151, 153, 155, 157, 159};
  static constexpr int32_t kStop[kSlots] = {142, 152, 154, 156, 158, 160};

  void initialise(Kart* owner) { *this = KartAudioEngine{}, kart = owner; }
  // 1 when a started slot is positional.
  int32_t start();
  int32_t refreshListeners();
  void stop();
  void update(float dt);
  void startRpmSpike(float spike, float length, float midpoint);
  // The slots the kart's entrant selects (viewport flags and layout).
  uint32_t computeMask() const;

  Kart* kart = nullptr;
  bool started = false;
  uint32_t listenerMask = 0;
  float rpm = 0.0f, targetRpm = 0.0f, outputRpm = 0.0f;
  float load = 0.0f, throttle = 0.0f;
  bool freeRevActive = false, spikeActive = false;
  double phase = 0.0, spikeLength = 0.0, spikeMidPoint = 0.0;
  double throttleOffTimer = 0.0, blipTimer = 0.0, sputterCooldown = 0.0;

private:
  int32_t postSlotStart(uint32_t slot);
};

class KartAudioSurface {
public:
  KartAudioSurface();
  ~KartAudioSurface();
  KartAudioSurface(const KartAudioSurface&) = delete;
  KartAudioSurface& operator=(const KartAudioSurface&) = delete;

  // Subscribes the two wet-weather events.
  void initialise(Kart* owner);
  // Ends wet weather when it is on and unsubscribes.
  void shutdown();
  void update(const KtVector4& position, float dt);
  void onWetWeatherStart(MessageRecord* record);
  void onWetWeatherEnd(MessageRecord* record);

  Kart* kart = nullptr;
  const SurfaceMaterialProperties* frontSurfaceA = nullptr;
  const SurfaceMaterialProperties* frontSurfaceB = nullptr;
  bool airborne = false;
  bool wet = false;
  bool underCover = false;
  float airTime = 0.0f;
  float peakHeight = 0.0f;
  float wetTime = 0.0f;
  uint32_t pendingSurfaceSwitch = 0;
  uint32_t surfaceSwitch = 0;
  bool surfaceLoopOn = false;

private:
  void stopLoop();
  void startLoop();
  void forget();
  MessageDelegate m_wetStart;
  MessageDelegate m_wetEnd;
};

class KartAudio {
public:
  static constexpr int32_t kNone = 409;
  static constexpr uint32_t kRoughBrake = 0xB602B441u;
  static constexpr uint32_t kSmoothBrake = 0x9229B22Au;

  KartAudio();
  ~KartAudio();
  KartAudio(const KartAudio&) = delete;
  KartAudio& operator=(const KartAudio&) = delete;

  void initialise(Kart* owner);
  void shutdown();
  void start();
  void stop();
  // From the audio router: off stops, on starts as start does.
  void setActive(bool on);
  void update(float dt);

  // Four game sound events (409 none), reservoir kind, two priorities, flag, secondary object.
  int32_t postEvent(int32_t a, int32_t b, int32_t c, int32_t d, int32_t reservoir, int32_t p, int32_t q, uint8_t flag = 0,
                    bool secondary = false);
  int32_t postRawEvent(const uint32_t ids[4], int32_t reservoir, int32_t p, int32_t q, uint8_t flag = 0, bool secondary = false);
  void setParameter(int32_t index, float value, bool secondary = false);
  void setSwitch(int32_t group, uint32_t value, bool secondary = false);
  void addToRouter(int32_t category);
  void removeFromRouter(int32_t category);

  void setBoostLevel(uint32_t level);
  void endBoost();
  void startBoostRamp() { boostSoundOn = true, boostSoundFading = false; }
  void fadeBoostRamp() { boostSoundOn = false, boostSoundFading = true; }
  void startTeleport();
  void detachTeleportSound() { teleportDetached = true; }
  void endTeleport();

  void setEngineRpm(float r, float t);
  void setEngineLoad(float a, float b);
  void gearUp();
  void gearDown();

  void playKartCollision(Kart* other);
  void playPickupChain();
  void onViewportChanged(MessageRecord* record);

  Kart* kart = nullptr;
  AudioSoundObject* primarySound = nullptr;
  AudioSoundObject* secondarySound = nullptr;
  AudioSoundObject* teleportSound = nullptr;
  KartAudioSurface surface;
  KartAudioEngine engine;
  bool active = true;
  bool boostSoundOn = false;
  bool boostSoundFading = false;
  float boostIntensity = 0.0f;
  uint32_t boostLevel = 0;
  float kartCollisionSoundTimer = 0.0f;
  float pickupChainTimer = 0.0f;
  int32_t pickupChainStep = 0;
  bool brakeSoundOn = false;
  bool teleportDetached = false;

private:
  MessageDelegate m_viewportDelegate;
};
