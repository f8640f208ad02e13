// Crowd billboards that play texture-frame animations when the crowd system tells them to, and
// the cloud look that follows the wet-weather transition.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/math/kt_vector4.h"
#include "world/kt_game_component.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

class CrowdSystem;
class EnvironmentSystem;
class KtAnimComponent;
class KtEventComponent;
class KtWorldObjectNode;
struct GameValueEntry;

struct CrowdAnimation {
  uint32_t firstFrame = 0;
  uint32_t lastFrame = 0;
  uint32_t currentFrame = 0;  // kept when a new animation is adopted
  float timer = 0.0f;
  float holdTime = 0.0f;
  float noiseScale = 0.0f;
  float extraHoldTime = 0.0f;
  float swipeOffset = 0.0f;
  float frameDuration = 0.0f;
  float swipeDuration = 0.0f;
  uint32_t nextFrame = 0;
  bool looping = false;
  bool playing = false;
  float startDelay = 0.0f;
  KtVector4 animationVector = {};
};

// What the crowd system draws from a crowd message's ranges.
struct CrowdPlayRequest {
  uint32_t from = 0;
  uint32_t to = 0;
  bool repeatable = false;
  float delay = 0.0f;
  float holdTime = 0.0f;
  float noiseScale = 0.0f;
  float extraHoldTime = 0.0f;
  float frameDuration = 0.0f;
  float swipeDuration = 0.0f;
  KtVector4 vector = {};
  float occupyingTime = 0.0f;
};

class CrowdComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  enum Mode : int32_t { kWhenIdle = 0, kQueue = 1, kAtOnce = 2 };
  // The crowd event's name hash.
  static constexpr uint32_t kCrowdEventHash = 0x3D1FD08Eu;

  explicit CrowdComponent(CrowdSystem* crowds = nullptr, EnvironmentSystem* environment = nullptr)
      : crowds(crowds), environment(environment) {}

  // Reads "MinDelay" and "MaxDelay" (87 for each missing, the other still read) and finds the
  // model's "m_textureFrames" and "m_animationDef".
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // On the environment's crowd list while active; listens for the crowd event on the "Event"
  // sibling (events, when set beforehand).
  [[nodiscard]] KtErrorCode activate() override;
  // Hands the event node's "MessageType" (59 without one) to the crowd system.
  KtErrorCode onCrowdEvent(uint32_t eventId, KtWorldObjectNode* sender);
  [[nodiscard]] KtErrorCode deactivate() override;
  void reset();
  void playAnimation(const CrowdPlayRequest& request, int32_t mode);
  void update(float dt);
  void adoptPending();

  CrowdSystem* crowds;
  EnvironmentSystem* environment;
  KtEventComponent* events = nullptr;
  KtModelComponent* model = nullptr;
  KtModelShaderParameter textureFrames;
  KtModelShaderParameter animationDef;
  float minDelay = 0.0f;
  float maxDelay = 0.0f;
  float idleTime = 0.0f;
  CrowdAnimation current;
  CrowdAnimation next;
  bool pending = false;
  float delay = 0.0f;
  // [min, max) draws; the game's random sequence by default.
  float (*random)(float min, float max) = nullptr;
};

// The shared cloud settings ("clouds.wetweather.*").
struct CloudWeatherSettings {
  const GameValueEntry* dryScale = nullptr;
  const GameValueEntry* wetScale = nullptr;
  const GameValueEntry* wetDryCurve = nullptr;
  const GameValueEntry* wetColour = nullptr;
  const GameValueEntry* dryColour = nullptr;
  void read();
};

struct CloudLook {
  float scale;      // not applied to a vista cloud
  KtVector4 tint;
  // The look at wet-weather factor wet.
  static CloudLook at(const CloudWeatherSettings& settings, float wet);
};

// A cloud that swells (unless it is a vista cloud) and darkens as the wet weather comes in. It
// is on its environment's cloud list from construction to destruction.
class CloudComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit CloudComponent(EnvironmentSystem* environment = nullptr);
  ~CloudComponent() override;

  // A vista cloud's object name holds "Vista"; finds the "Anim" and "Model" siblings and the
  // model's "m_wetCloudTint".
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Takes the object's world transform as the base the scale applies to.
  [[nodiscard]] KtErrorCode activate() override;
  void update(const CloudWeatherSettings& settings, float wet);
  // Stops, rewinds and plays the "Anim" sibling's clip again; nothing without one.
  void restartTransition();

  EnvironmentSystem* environment;
  KtAnimComponent* anim = nullptr;
  KtModelComponent* model = nullptr;
  KtModelShaderParameter wetCloudTint;
  KtMatrix4 baseTransform;
  bool isVista = false;
};

// The factories the environment registers, one per class.
class CloudComponentFactory : public KtGameComponentFactory {
public:
  explicit CloudComponentFactory(EnvironmentSystem* environment);
  KtGameComponent* createComponent() override;
  EnvironmentSystem* environment;
};

class CrowdComponentFactory : public KtGameComponentFactory {
public:
  CrowdComponentFactory(CrowdSystem* crowds, EnvironmentSystem* environment);
  KtGameComponent* createComponent() override;
  CrowdSystem* crowds;
  EnvironmentSystem* environment;
};
