// The audio components: an emitter that plays the events its template names when its object's
// event component fires them, and a listener that moves one of the kit's listeners with its object.
#pragma once

#include "world/camera/kt_camera_component.h"
#include "world/kt_game_component.h"
#include "world/kt_world_object_component.h"

#include <cstdint>

class KtEventComponent;
class KtWorldObjectNode;
class KtSoundListener;
class KtSoundObject;
class KtSoundSystem;

class KtAudioEmitterComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kEventCount = 20;
  // djb2 of "audio.stopAll".
  static constexpr uint32_t kStopAllEvent = 0x40A41104u;

  void* getInterface(const KtObjectTypeInfo* interfaceType) override;
  // 2 without a sibling event component; the kit's refusal of the sound object is reported.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Listens for the twenty event names and for "audio.stopAll".
  KtErrorCode activate() override;
  KtErrorCode deactivate() override { return 0; }
  void onTransformChanged(const KtMatrix4& transform) override;

  // The djb2 hashes of "audio.event.01" to "audio.event.20", computed once.
  static const uint32_t* eventNameHashes();

  KtSoundSystem* soundSystem = nullptr;
  KtEventComponent* events = nullptr;
  KtSoundObject* soundObject = nullptr;
  uint32_t eventIds[kEventCount] = {};

private:
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);
  KtErrorCode onStopAll(uint32_t eventId, KtWorldObjectNode* sender);
};

class KtAudioListenerComponent : public KtGameComponent, public KtITransformListener {
  KT_DECLARE_TYPE()

public:
  void* getInterface(const KtObjectTypeInfo* interfaceType) override;
  // 87 without "Listener" or "AltListener", 14 when the index has no kit listener.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  void onTransformChanged(const KtMatrix4& transform) override;
  // Parks the listener in use far away and drives the alternative one from then on.
  void useAltListener();

  KtSoundSystem* soundSystem = nullptr;
  KtSoundListener* listener = nullptr;
  uint32_t listenerIndex = 0;
  uint32_t altListenerIndex = 0;
  uint32_t unused = 0;
  uint8_t flipped = 0;    // turn every transform half a turn about Z before the kit sees it
  uint8_t altActive = 0;
};

// A camera behaviour that moves its object's audio listener with the camera's current state.
class KtAudioListenerCameraComponent : public KtCameraBehaviourComponent {
  KT_DECLARE_TYPE()

public:
  // 2 without a sibling audio listener.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Hands the state's rotation and position to the listener; the state is not changed.
  [[nodiscard]] KtErrorCode update(double dt, KtCameraState& state) override;

  KtGameComponent* listenerComponent = nullptr;
};

namespace KtAudioComponents {
// Registers the emitter's, the listener's and the listener camera's factories with owner
// as their pool; factories receives what to unregister later.
[[nodiscard]] KtErrorCode registerFactories(KtGameObjectDefinitions& definitions, KtIAllocPool* owner,
                                            KtSoundSystem* soundSystem, KtGameComponentFactory* factories[3]);
void unregisterFactories(KtGameObjectDefinitions& definitions, KtIAllocPool* owner, KtGameComponentFactory* factories[3]);
} // namespace KtAudioComponents
