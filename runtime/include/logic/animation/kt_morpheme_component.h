// "Morpheme": one running animation network on a world object. It owns the kit's network
// instance, a skeleton built from the network's rig and a pose that takes the network's output
// each update; it copies that pose to the object's model (and to any further bound models),
// reports root motion to one callback and the sampled events to its listeners.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector3.h"
#include "base/math/kt_vector4.h"
#include "world/render/kt_pose_component.h"
#include "render/skinning/kt_skeleton_pose.h"

#include <cstdint>

class KtAnimMorphemeModule;
class KtIPoseContainer;
class KtSkeletonInstance;
namespace KtAnimKit {
class Network;
}

// One sampled event as listeners get it.
struct KtMorphemeEvent {
  const char* name;  // the definition's name for word 0; null when it has none
  uint32_t word0, word1, word2;  // word 2 is the event's user number
  float weight;                  // 1 for a discrete event
  uint32_t lastWord;
  uint32_t discrete;
};

class KtMorphemeComponent : public KtPoseComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint16_t kNoNode = 0xFFFF;
  // Output flag bits and the attributes they keep: events (13), the transform buffer (6), the
  // trajectory delta (7 and 9).
  static constexpr uint32_t kOutputEvents = 1, kOutputTransforms = 2, kOutputTrajectory = 4;

  using EventListener = KtDelegate<void(const KtMorphemeEvent*)>;
  using RootMotionCallback = KtDelegate<void(KtSkeletonPose*, const KtVector4*, const KtQuaternion*)>;

  KtMorphemeComponent(KtIAllocPool* allocator, KtAnimMorphemeModule* module);
  ~KtMorphemeComponent() override;

  // 87 without the "network" property, 88 when it names no network asset; the instance's code
  // (2) leaves the component without a network.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode destroy(KtGameObjectDefinitions& defs) override;
  // Builds the model bone map once and joins the module's update list.
  KtErrorCode activate() override;
  KtErrorCode deactivate() override;
  KtSkeletonPose* getPose() override { return m_pose; }

  // "ControlParameters|<name>" (cut to 127 characters) as a node id; kNoNode when none.
  uint16_t findControlParameter(const char* name) const;
  void setControlParameter(uint16_t id, float value);
  void setControlParameterVector(uint16_t id, const KtVector3& value);
  // -1 when the name is null, there is no network or no such message.
  int32_t findMessage(const char* name) const;
  // True when a node of the network took it.
  bool sendMessage(int32_t id, uint32_t value);
  void resetStateMachineConditions();
  // The network back to its start state; nothing without a network.
  void resetNetwork();
  KtAnimKit::Network* getNetwork() const { return m_network; }

  void setBoneNameMatcher(KtSkeletonBoneMap::Matcher matcher) { m_matcher = matcher; }
  // Feeds one more model; null unbinds every extra model.
  void bindOutputModel(KtIPoseContainer* container);
  uint32_t getOutputModelCount() const { return m_outputModels.count(); }
  // Moves a listener that is present to the end (2 reported when it was not); 12 when the list
  // cannot grow.
  [[nodiscard]] KtErrorCode addEventListener(const EventListener& listener);
  // 2 when no equal listener is present.
  [[nodiscard]] KtErrorCode removeEventListener(const EventListener& listener);
  void setRootMotionCallback(const RootMotionCallback& callback) { m_rootMotion = callback; }
  void getRootMotion(KtVector4& translation, KtQuaternion& rotation) const;
  void setOutputFlags(uint32_t flags) { m_requestedFlags = flags; }
  uint32_t getOutputFlags() const { return m_requestedFlags; }
  uint32_t getAppliedFlags() const { return m_appliedFlags; }

  // Registers or withdraws the attributes whose flag bits changed since the last call.
  void applyOutputFlags(uint32_t extra);
  // The pose from the bind pose and the network's transform buffer.
  void copyNetworkOutput();
  // Root motion, the pose into the models, then the events.
  void processOutputs();
  void dispatchEvents();
  void notifyOutputModel();

  const char* getNetworkName() const { return m_networkName; }
  KtSkeletonInstance* getSkeleton() const { return m_skeleton; }
  uint32_t getSerial() const { return m_serial; }

  double accumulatedTime = 0.0;
  bool enabled = true;
  bool processOutputsFlag = true;
  bool outputTransforms = true;
  bool halfRate = false;

private:
  struct AttributeAddress {
    uint16_t owningNode = 0xFFFF, targetNode = 0xFFFF, semantic = 0xFFFF, animationSet = 0;
    int32_t validFrame = -1;
  };
  void setAttribute(uint32_t bit, bool keep);
  [[nodiscard]] KtErrorCode buildSkeleton();
  void feedModel(KtIPoseContainer* container, const KtSkeletonBoneMap* map);
  void releaseOutputMaps();
  // One log line under the object's name, with the root motion since the last one.
  void logEvent(const KtMorphemeEvent& e);
  // The network, skeleton, pose and every bone map.
  void release();

  KtIAllocPool* m_allocator;
  KtAnimMorphemeModule* m_module;
  char m_networkName[32] = {};
  char m_objectName[32] = {};   // for the log
  uint32_t m_loggedNode = 0;    // the state last logged
  uint32_t m_loggedDuration = 0xFFFFFFFFu;  // the first duration event of the last update
  KtVector4 m_travelled{0.0f, 0.0f, 0.0f, 0.0f};  // root motion since the last logged event
  KtAnimKit::Network* m_network = nullptr;
  KtIPoseContainer* m_modelPose = nullptr;
  KtSkeletonInstance* m_skeleton = nullptr;
  KtSkeletonPose* m_pose = nullptr;
  KtSkeletonBoneMap* m_modelMap = nullptr;
  KtSkeletonBoneMap::Matcher m_matcher = nullptr;
  KtVector<KtIPoseContainer*> m_outputModels;
  KtVector<KtSkeletonBoneMap*> m_outputMaps;
  KtVector4 m_rootTranslation{0.0f, 0.0f, 0.0f, 0.0f};
  KtQuaternion m_rootRotation{0.0f, 0.0f, 0.0f, 1.0f};
  KtVector<EventListener> m_listeners;
  RootMotionCallback m_rootMotion;
  uint32_t m_requestedFlags = 0xFFFFFFFFu;
  uint32_t m_appliedFlags = 0;
  int32_t m_slot = -1;
  uint32_t m_serial = 0;
  AttributeAddress m_attributes[4];
};
