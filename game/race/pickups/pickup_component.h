// The track's pick-ups: power-up buttons, floating power-ups and fuel pick-ups. The base owns the
// shared state machine (available, collected, respawning), the test against the karts inside its
// trigger shape, the hand-off of a collection to the network host, the respawn timer and the glow
// of the model's button, cylinder and body.
#pragma once

#include "base/math/kt_matrix4.h"
#include "framework/message_system.h"
#include "track/race_track_object.h"
#include "world/kt_game_component.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

struct AudioSoundObject;
class Kart;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtStaticPhysicsComponent;
class PickupComponentBase;
class RaceSystemPickup;

// The "PICKUP" post of a collection: kind 1 a power-up, 0 fuel; the pick-up is null for fuel.
struct PickupPostRecord : MessageRecord {
  int32_t kind = 0;
  uint8_t flag = 0;
  Kart* kart = nullptr;
  Kart* giver = nullptr;  // the kart that handed it on; null when nobody did
  PickupComponentBase* pickup = nullptr;
};

// The pick-ups' game values, read when the pick-up race system activates (absent ones read 0).
struct PickupTuning {
  float buttonActivation = 0.0f, buttonActiveToNormal = 0.0f, buttonPressed = 0.0f, buttonOnRelease = 0.0f;
  float buttonDepression = 0.0f;
  float cylinderActivation = 0.0f, cylinderActiveToNormal = 0.0f, cylinderPressed = 0.0f;
  float cylinderMaxEmission = 0.0f, cylinderNormalEmission = 0.0f;
  float objectActivation = 0.0f, objectActiveToNormal = 0.0f, objectPressed = 0.0f;
  float powerupRespawn = 0.0f, starHeightOffset = 0.0f;
  float floatSpawn = 0.0f, floatCollect = 0.0f, floatSpawnHeight = 0.0f, floatBounceSpeed = 0.0f, floatBounceAmount = 0.0f;
  float floatRespawn = 0.0f;
  float refuelAmount = 0.0f, fuelTankCapacity = 0.0f, fuelSpawn = 0.0f, fuelDespawn = 0.0f, fuelRespawn = 0.0f;

  static PickupTuning& get();
  // Every value again from the process's game values.
  void load();
};

class PickupComponentBase : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  enum State : uint32_t { kConstructed = 0, kAvailable = 2, kCollected = 3 };
  // Shader parameters: cylinder colour and amount, button emissive scale and colour, then two of
  // the kinds' own (star or sphere amount and colour).
  enum Param : uint32_t { kCylinderColour, kCylinderAmount, kButtonEmissive, kButtonColour, kExtraAmount, kExtraColour, kParams };
  // Sound cues on the pick-up's sound object: taken, back (two), and the fuel pick-up's spawn;
  // the refuel pair goes to the collector's entrant.
  enum Cue : int32_t { kCueCollect = 89, kCueRespawn = 90, kCueRespawnGlow = 83, kCueFuelSpawn = 109, kCueRefuel = 110, kCueRefuelDone = 111 };
  static constexpr uint32_t kForceFeedbackPickup = 10;  // the kart's "pickup" force-feedback effect

  explicit PickupComponentBase(RaceSystemPickup* system, uint32_t colourScheme = 9) : owner(system), scheme(colourScheme) {
    trackObject.kind = 1;
    trackObject.liveState = &state;  // the computer drivers seek only an available one
  }
  ~PickupComponentBase() override;

  // "respawnTime" when present; "WOPSUniqueId" (87 when missing, not an integer or -1; an integer
  // of another type reports 88 first).
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // A placed object's "WOPSUniqueId" from its properties or its instance's and spawn's overrides
  // (the placed points gates read theirs the same way).
  [[nodiscard]] static KtErrorCode readPlacementId(KtComponentInitContext& ctx, int32_t& out);
  // Registers with the system and the track space, binds the model's parts, becomes available.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;

  virtual bool canCollect(Kart&) { return true; }
  // Unless this device is a network client (the host decided), refused while not available, for
  // a finished kart, one riding a bottle rocket or one whose flags block pick-ups.
  virtual bool collect(Kart& kart);
  virtual bool release(Kart&) { return true; }
  // The frame: pre-update, the state's update, the tutorial's hiding, the glow written.
  void update(float dt);
  // Available at once, the respawn timer full, no collector.
  void reset();
  // The first kart simulated here inside the trigger shape collects (a client asks the host).
  void kartTest();

  RaceSystemPickup* owner;
  uint32_t state = kConstructed;
  uint32_t scheme;
  int32_t placementId = -1;
  KtStaticPhysicsComponent* overlapSource = nullptr;
  KtMatrix4 baseTransform;
  float respawnTimer = 0.0f;
  float respawnTime = 0.0f;
  uint8_t respawnLogged = 0;
  Kart* collector = nullptr;
  KtModelComponent* model = nullptr;
  KtModelShaderParameter params[kParams];
  uint8_t bound = 0;
  float depression = 0.0f, depressionAtCollection = 0.0f, pressTimer = 0.0f;
  float emission = 0.0f, emissionStart = 0.0f, emissionTimer = 0.0f;
  uint8_t settled = 0;
  float objectGlow = 0.0f, objectStart = 0.0f, objectTimer = 0.0f;
  uint8_t tutorialHidden = 0;
  RaceTrackObject trackObject;  // what the track space lists (kinds 0 and 2)
  AudioSoundObject* soundObject = nullptr;  // "PickupComponent"; null without an audio player

protected:
  // A cue on the pick-up's sound object at its position; silent without one.
  void postCue(int32_t cue) const;
  // The kart's pick-up force feedback: only for an entrant with a player that has not finished.
  static void playCollectFeedback(Kart& kart);
  virtual void preUpdate(float) {}
  virtual void updateAvailable(float dt);
  virtual void updateCollected(float dt);
  virtual void onCollected() {}
  virtual void afterCollected() {}
  // The state-3 entry of a collection: the fades start from where they are.
  void enterCollected();
  void startRespawn();
  // A pick-up comes back every lap: its first return in the plain log, every one with --log-frames.
  void logRespawn();
  // The ramps of an available pick-up (emission, glow, button), without the kart test.
  void animateAvailable(float dt);
  void setParam(Param param, const float (&value)[4]);
  // The scheme's button and cylinder colours onto the model.
  void refreshColours();
  bool tutorialAllowsPickups() const;
  bool simulatedHere(const Kart& kart) const;
  // Tells the host of a collection (and every peer, from the host).
  void sendCollect(const Kart& kart, bool toHost) const;
  // The pick-up effect at the object's transform.
  void playEffect();
  // "PICKUP" {kind, 0, kart, 0, pick-up}.
  void postPickup(int32_t kind, bool withSelf);
  // Perk events 57 and 58, then the first pick-up's homing projectile or a roll.
  void givePowerup();
};

// A power-up button.
class PowerupPickup : public PickupComponentBase {
  KT_DECLARE_TYPE()

public:
  explicit PowerupPickup(RaceSystemPickup* system) : PickupComponentBase(system, 1) {}
  // The base, then the star: sub-model 1 of a multi-model raised by the star's height offset
  // with its part's parameters bound (else the star part of the one model).
  [[nodiscard]] KtErrorCode activate() override;
  // The button bone pressed down by the depression along its own up axis; false without the bone.
  bool poseButton();

  uint8_t pressLogged = 0;  // the first full press of the button's bone is logged
  uint8_t restKnown = 0;
  KtVector4 restAt;  // the button bone's translation before its first pose

  KtMultiModelComponent* starModel = nullptr;
  KtModelShaderParameter starParams[2];  // amount and colour of sub-model 1's "pickup_star"

protected:
  void setStar(uint32_t which, const float (&value)[4]);
  void preUpdate(float dt) override;
  // Once a collection has pressed the button all the way, where its bone went (a program case
  // reads it on the sample model).
  void logPress(const KtMatrix4& local);
  void onCollected() override { playEffect(); }
  void afterCollected() override { givePowerup(); }
};

// A floating power-up: grows in, bobs, shrinks once taken; offline any kart takes it.
class FloatingPowerupPickup : public PickupComponentBase {
  KT_DECLARE_TYPE()

public:
  explicit FloatingPowerupPickup(RaceSystemPickup* system) : PickupComponentBase(system, 8) { trackObject.kind = 2; }
  [[nodiscard]] KtErrorCode activate() override;
  bool collect(Kart& kart) override;
  // State 3, the respawn timer full, no collector.
  void hide();

  float spawnTimer = 0.0f, collectTimer = 0.0f, bobTimer = 0.0f, scale = 0.0f;
  float bobHeight = 0.0f;  // what the listeners were last told above the base position

protected:
  void updateAvailable(float dt) override;
  void updateCollected(float dt) override;
  void onCollected() override { playEffect(); }
  void afterCollected() override {
    givePowerup();
    state = kCollected;
  }
};

// A fuel pick-up of the refuel races: refills the kart and waits while it is still inside.
class FuelPickup : public PickupComponentBase {
  KT_DECLARE_TYPE()

public:
  explicit FuelPickup(RaceSystemPickup* system) : PickupComponentBase(system, 0) { trackObject.kind = 0; }
  [[nodiscard]] KtErrorCode activate() override;
  bool collect(Kart& kart) override;
  // Ends the refuelling when the kart is the collector of a collected pick-up.
  bool release(Kart& kart) override;

  uint8_t refuelling = 0;
  float fadeAtCollection = 0.0f;

protected:
  void updateAvailable(float dt) override;
  void updateCollected(float dt) override;
  void afterCollected() override;
  bool collectorInside() const;
};

// The finish line's marker and its glow, shown only in the viewports the race manager picks.
class FinishLineComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kAllPlayers = 0xFu;
  static constexpr uint32_t kPlayer1 = 0x1u;

  explicit FinishLineComponent(RaceSystemPickup* system) : owner(system) {}
  // 88 without a model, without the marker bone or without any of the four parameters (not
  // registered then); else coloured, shown to every player and registered with the owner.
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // 88 when not bound (the mask is kept all the same).
  [[nodiscard]] KtErrorCode setViewportMask(uint32_t mask);
  uint32_t getViewportMask() const { return viewportMask; }
  void reset() { (void)setViewportMask(kAllPlayers); }
  void update(float) {}

  RaceSystemPickup* owner;
  KtModelComponent* model = nullptr;
  KtModelShaderParameter params[4];  // rim and effect colour of the marker, then of its glow
  uint8_t bound = 0;
  uint32_t viewportMask = kAllPlayers;
};

// A colour game value: each of its four bytes in memory order over 255 (all 0 when absent).
KtVector4 gameValueColourOf(const char* name);

namespace PickupFactories {
// The five component factories over pool, their components owned by system; the first failure.
[[nodiscard]] KtErrorCode registerAll(KtGameObjectDefinitions& defs, KtIAllocPool* pool, RaceSystemPickup* system);
void unregisterAll(KtGameObjectDefinitions& defs);
} // namespace PickupFactories
