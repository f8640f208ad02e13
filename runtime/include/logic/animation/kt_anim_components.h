// The animation components: "Anim" plays one clip asset on its object's bones, hierarchical-model
// nodes and animated camera; "MultiAnim" holds up to five clips and plays one at a time,
// optionally in order; "Pose" is the base of components that own a skeleton pose. They start and
// stop on events of the object's event component and register players with the animation module.
#pragma once

#include "logic/animation/kt_anim_binding.h"
#include "logic/animation/kt_anim_clip.h"
#include "logic/animation/kt_anim_curve.h"
#include "logic/animation/kt_anim_module.h"
#include "logic/animation/kt_anim_targets.h"
#include "world/kt_game_component.h"
#include "world/render/kt_pose_component.h"

#include <cstdint>

class KtAnimatedCameraComponent;
class KtDSTAsset;
class KtEventComponent;
class KtWorldObjectNode;
class KtGameObjectDefinitions;
class KtIPoseContainer;
class KtSkeletonPose;

// One clip playing on one object: the record both animation components keep per clip.
struct KtMultiAnimEntry {
  explicit KtMultiAnimEntry(KtIAllocPool* pool);
  ~KtMultiAnimEntry();
  KtMultiAnimEntry(const KtMultiAnimEntry&) = delete;
  KtMultiAnimEntry& operator=(const KtMultiAnimEntry&) = delete;

  // Target set, bindings, output and flags for the clip; maxFlags bounds the text keys followed.
  [[nodiscard]] KtErrorCode build(const KtAnimClip& clip, uint32_t maxFlags);
  // Pose and camera adapters for the object's model and camera (either may be absent).
  void attach(KtIPoseContainer* pose, bool camera, KtPropertyStore* store, const char* objectName);
  void detach();
  // Fires each text key the clip time passes, once a pass, and logs it under the object's name.
  void fireTextEvents(float dt, KtEventComponent* events, const char* objectName);
  void clearFired();
  void restart();

  KtIAllocPool* allocator;
  KtAnimPlayer player;
  const KtAnimClip* clip = nullptr;
  KtAnimBindingSet bindings;
  KtAnimTargetSet targets;
  KtAnimCurveOutput output;
  KtAnimTimeline timeline;
  KtAnimPoseTarget poseTarget;
  KtAnimCameraTarget cameraTarget;
  const KtAnimTextTrack* track = nullptr;
  uint8_t* fired = nullptr;
  uint32_t firedCount = 0;
  float lastEventTime = 0.0f;
  uint32_t loggedKeys = 0;  // text keys logged so far
  int32_t entryIndex = -1;  // -1: the single-clip component's, events named by the key text alone

private:
  void* m_outputBlock = nullptr;
};

class KtAnimComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kSuspendEvent = 0xB174A247u;

  explicit KtAnimComponent(KtAnimModule& module);
  ~KtAnimComponent() override;

  // 87 (or the context's code) without "guid", 2 when it names no clip asset.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // The code of the last event registration that failed.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  void onTime(double dt);
  KtErrorCode onEvent(uint32_t eventId, KtWorldObjectNode* sender);

  bool isRegistered() const { return m_registered; }
  KtMultiAnimEntry& getEntry() { return m_entry; }
  KtAnimHierModelTarget& getNodeTarget() { return m_nodeTarget; }

private:
  void start();
  void stop();

  KtAnimModule& m_module;
  KtMultiAnimEntry m_entry;
  KtDSTAsset* m_clipAsset = nullptr;
  KtAnimHierModelTarget m_nodeTarget;
  bool m_playing = true;
  bool m_registered = false;
  bool m_listening = false;
  bool m_hasHierModel = false;
  KtEventComponent* m_events = nullptr;
  KtIPoseContainer* m_model = nullptr;
  KtAnimatedCameraComponent* m_camera = nullptr;
  char m_objectName[128] = {};
};

class KtMultiAnimComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kEntries = 5;
  static constexpr uint32_t kPlayEvent = 0xDE3B5A90u;      // + entry
  static constexpr uint32_t kCompleteEvent = 0xB24F4104u;  // + entry
  static constexpr uint32_t kMaxFlags = 10;

  explicit KtMultiAnimComponent(KtAnimModule& module) : m_module(module) {}
  ~KtMultiAnimComponent() override;

  // 88 when a "guid%u" names no clip asset.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;

  void onTime(double dt);
  void playCurrent();
  void stop();
  void restartCurrent();
  void resetAll();
  void setLoopCount(uint32_t entry, uint32_t count);
  // Virtual so a subclass can decide when a play event plays (a networked race starts it later).
  virtual KtErrorCode onPlayEvent(uint32_t eventId, KtWorldObjectNode* sender);
  // Stops the current clip and plays entry n once (n past the entries keeps the selection).
  void playEntry(uint32_t n);
  KtErrorCode onStopEvent(uint32_t eventId, KtWorldObjectNode* sender);

  KtMultiAnimEntry* getEntry(uint32_t n) { return n < kEntries ? m_entries[n] : nullptr; }
  uint32_t getCurrent() const { return m_current; }
  bool isPlaying() const { return m_playing; }

private:
  KtAnimModule& m_module;
  bool m_playing = true;
  bool m_registered = false;
  bool m_listening = false;
  bool m_playInOrder = true;
  uint32_t m_current = 0;
  KtMultiAnimEntry* m_entries[kEntries] = {};
  KtDSTAsset* m_assets[kEntries] = {};
  KtEventComponent* m_events = nullptr;
  KtIPoseContainer* m_model = nullptr;
  KtAnimatedCameraComponent* m_camera = nullptr;
  char m_objectName[128] = {};
};

namespace KtAnimComponents {
// "Anim" and "MultiAnim" on the definitions, made with the module as their context.
[[nodiscard]] KtErrorCode registerFactories(KtGameObjectDefinitions& defs, KtIAllocPool* pool, KtAnimModule& module);
void unregisterFactories(KtGameObjectDefinitions& defs);
} // namespace KtAnimComponents
