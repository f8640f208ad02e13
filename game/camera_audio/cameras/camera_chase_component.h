// The racer's camera behaviour: a stack of up to four camera logics, its own chase logic always at
// the bottom, blended by weights that rise and fall at each slot's rates into one transform and
// field of view, which the split-screen layout then widens or narrows.
#pragma once

#include "camera_audio/cameras/camera_logic_base.h"
#include "camera_audio/cameras/camera_logic_chase3.h"
#include "world/camera/kt_camera_component.h"

#include <cstdint>

class GameValueDatabase;
class Kart;
class KtViewportManagerModule;
struct GameValueEntry;

class CameraChaseComponent : public KtCameraBehaviourComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kSlots = 4;
  static constexpr float kUnlimitedRate = 1e38f;
  static constexpr float kUseBlendInTime = 1e-38f;  // a blend-out time that means "at the blend-in rate"
  struct Slot {
    CameraLogicBase* logic = nullptr;
    float weight = 0.0f;
    float targetWeight = 0.0f;
    float blendInRate = 0.0f;
    float blendOutRate = 0.0f;
  };

  CameraChaseComponent();
  // The chase logic's sets from database, the chase logic in slot 0, the split-screen factors.
  void setUp(const GameValueDatabase* database, int32_t tier);
  // Component set-up from the object's definition: setUp over the process's game values.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override { return 0; }
  KtErrorCode deactivate() override { return 0; }
  // The behaviour step: blends the stack and writes the camera (transform, lens) into state.
  KtErrorCode update(double dt, KtCameraState& state) override;
  // The blended camera for this frame (layout: the viewport manager's, 0 when there is none).
  void step(float dt, uint32_t layout);

  // Nothing on a full stack or when the top already holds logic; blend-in 0 is at once.
  void pushLogic(CameraLogicBase* logic, float blendInTime, float blendOutTime);
  // Slots 1-3 detached and emptied.
  void clearLogics();
  CameraLogicBase* getLogic(uint32_t index) const { return index < kSlots ? m_slots[index].logic : nullptr; }
  const Slot& getSlot(uint32_t index) const { return m_slots[index < kSlots ? index : 0]; }
  void resetLogics();
  void setLookBehind(bool value) { lookBehind = value; }
  // Follows the kart (null: nothing); the target id is the kart's object key.
  void setTarget(Kart* kart);
  // The kart of the process's kart system whose object key is id; nothing when the id is the current one.
  void setTargetById(const uint8_t id[16]);
  Kart* getTarget() const { return m_target; }
  const uint8_t* getTargetId() const { return m_targetId; }
  // The first stacked chase logic starts the named shake (none: nothing).
  void setShake(const char* name);
  CameraLogicChase3& chase() { return m_chase; }
  const KtMatrix4& getCameraTransform() const { return m_cameraTransform; }
  float getFieldOfView() const { return m_fieldOfView; }
  // The factor of layout 2, 3 or 4 (1 for the others); a missing factor is 1, logged once.
  float fieldOfViewFactor(uint32_t layout);

  // The shared single-screen camera's settings: what a camera showing every kart at once would
  // read (no logic here reads them yet), with at most kMaxZones per-zone overrides of the track.
  static constexpr uint32_t kMaxZones = 32;
  static constexpr uint32_t kSharedKeys = 13;
  struct SharedZone {
    const GameValueEntry* angleToGround = nullptr;
    const GameValueEntry* angleToWorld = nullptr;
    const GameValueEntry* trackDelta = nullptr;
    const GameValueEntry* transitionTime = nullptr;
    const GameValueEntry* overrideFov = nullptr;
    const GameValueEntry* fieldOfView = nullptr;
    const GameValueEntry* cameraMinHeight = nullptr;
  };
  struct SharedSettings {
    const GameValueEntry* values[kSharedKeys] = {};  // "tb_camera.protoCam.*" in kSharedKeyNames order
    float height = 0.0f;
    KtQuaternion orientations[2];
    bool firstFrame = true;
    SharedZone zones[kMaxZones];
    uint32_t zoneCount = 0;
  };
  static const char* const kSharedKeyNames[kSharedKeys];
  // Reads the settings for the track (group: "tbcamset"'s settings group, 0 for the plain zones).
  void loadSharedCameraSettings(const GameValueDatabase* database, const char* trackName, int32_t group);
  // Reads them again for the track of the last load, in another group ("tbcamset").
  void reloadSharedCameraSettings(const GameValueDatabase* database, int32_t group);
  const SharedSettings& sharedSettings() const { return m_shared; }

  KtViewportManagerModule* viewports = nullptr;  // the layout's source; null: single view
  KtICamera* camera = nullptr;  // the engine camera this behaviour drives
  bool lookBehind = false;
  bool sharedCamera = false;  // set by the elimination race mode; nothing here reads it
  // The shared camera's elimination state: no logic here fills it, so no kart is a candidate.
  const Kart* eliminationCandidate = nullptr;
  float trackingValues[2] = {1e-38f, 1e38f};
  float eliminationRange = 0.0f;
  // Whether kart is the stored candidate still within the elimination range of distance.
  bool isEliminationCandidate(const Kart* kart, float distance) const {
    return kart != nullptr && kart == eliminationCandidate && eliminationRange > distance;
  }

private:
  void removeSlot(uint32_t index);

  Kart* m_target = nullptr;
  uint8_t m_targetId[16] = {};
  KtMatrix4 m_cameraTransform;
  float m_fieldOfView = 45.0f;
  Slot m_slots[kSlots];
  CameraLogicChase3 m_chase;
  const GameValueEntry* m_splitFactors[3] = {};
  bool m_missingFactorLogged = false;
  SharedSettings m_shared;
  char m_sharedTrack[64] = {};  // the track the shared settings were last read for
};
