// The chase component's logic stack, its blend and the split-screen field of view.
#include "camera_audio/cameras/camera_chase_component.h"

#include "base/app/kt_application.h"
#include "base/core/kt_log.h"
#include "base/math/kt_math.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kart_view.h"
#include "world/camera/kt_viewport_manager_module.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps the camera logics packed in slots from the bottom up and turns them into one camera per
// frame. setUp puts the chase logic in slot 0, pushLogic adds others above it, and update calls
// step, which updates each logic, blends it over the result so far and then moves its weight.
// Logics leave inside step, once their weight is 0 or a full-weight logic above hides them. The
// shared-camera settings are loaded separately and step does not read them.
KT_DEFINE_TYPE(CameraChaseComponent, "CameraChase", &KtCameraBehaviourComponent::s_typeInfo);

namespace {
const char* const kSplitKeys[3] = {"camera.SplitScreen.fov_2h", "camera.SplitScreen.fov_2v", "camera.SplitScreen.fov_4"};
} // namespace

CameraChaseComponent::CameraChaseComponent() = default;

// Has to run before the first step: step puts a missing chase logic back in slot 0 but does not
// load its parameter sets or the split-screen factors. Without a database the factor entries are
// null.
void CameraChaseComponent::setUp(const GameValueDatabase* database, int32_t tier) {
  m_chase.initialise(database, tier);
  clearLogics();
  m_slots[0] = Slot{&m_chase, 1.0f, 1.0f, kUnlimitedRate, kUnlimitedRate};
  m_chase.begin(this);
  for (uint32_t i = 0; i < 3; ++i) m_splitFactors[i] = database != nullptr ? database->lookup(kSplitKeys[i]) : nullptr;
}

KtErrorCode CameraChaseComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (const KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets); code != 0) return code;
  setUp(GameValueDatabase::instance(), KtApplication::performanceTier());
  return 0;
}

void CameraChaseComponent::pushLogic(CameraLogicBase* logic, float blendInTime, float blendOutTime) {
  uint32_t free = 0;
  while (free < kSlots && m_slots[free].logic != nullptr) ++free;
  if (logic == nullptr || free == kSlots || (free > 0 && m_slots[free - 1].logic == logic)) return;
  Slot& slot = m_slots[free];
  slot.logic = logic;
  slot.targetWeight = 1.0f;
  // A blend-in time of 0.5 gives a rate of 2 per second, so with dt 0.1 the weight climbs 0.2 a
  // step. Time 0 starts at full weight and avoids a division by 0.
  slot.weight = blendInTime == 0.0f ? 1.0f : 0.0f;
  slot.blendInRate = blendInTime == 0.0f ? kUnlimitedRate : 1.0f / blendInTime;
  // kUseBlendInTime is tested before the division, since 1 / 1e-38 would give a rate near 1e38 and
  // end the blend-out in one step.
  slot.blendOutRate = blendOutTime == 0.0f ? kUnlimitedRate : blendOutTime == kUseBlendInTime ? slot.blendInRate : 1.0f / blendOutTime;
  logic->begin(this);
}

void CameraChaseComponent::clearLogics() {
  for (uint32_t i = 1; i < kSlots; ++i) {
    if (m_slots[i].logic != nullptr) m_slots[i].logic->detach();
    m_slots[i] = Slot{};
  }
}

void CameraChaseComponent::resetLogics() {
  for (const Slot& slot : m_slots)
    if (slot.logic != nullptr) slot.logic->reset();
}

// Only moves slots: the logic taken out is not told, and references into m_slots show a different
// logic afterwards.
void CameraChaseComponent::removeSlot(uint32_t index) {
  for (uint32_t i = index; i + 1 < kSlots; ++i) m_slots[i] = m_slots[i + 1];
  m_slots[kSlots - 1] = Slot{};
}

void CameraChaseComponent::setTarget(Kart* kart) {
  m_target = kart;
  if (kart != nullptr) std::memcpy(m_targetId, KartView::get()->objectKeyOf(*kart), sizeof(m_targetId));
  else std::memset(m_targetId, 0, sizeof(m_targetId));
}

void CameraChaseComponent::setTargetById(const uint8_t id[16]) {
  if (std::memcmp(id, m_targetId, sizeof(m_targetId)) == 0) return;
  for (int32_t i = 0; i < KartView::count(); ++i) {
    Kart* kart = KartView::at(i);
    if (kart != nullptr && std::memcmp(KartView::get()->objectKeyOf(*kart), id, sizeof(m_targetId)) == 0) return setTarget(kart);
  }
  // An id that matches no kart clears the target and is not itself stored.
  setTarget(nullptr);
}

void CameraChaseComponent::setShake(const char* name) {
  for (const Slot& slot : m_slots)
    if (slot.logic != nullptr && slot.logic->getType() == &CameraLogicChase3::s_typeInfo)
      return static_cast<CameraLogicChase3*>(slot.logic)->setShake(name);
}

float CameraChaseComponent::fieldOfViewFactor(uint32_t layout) {
  // Layouts 2, 3 and 4 use entries 0, 1 and 2; the range test keeps layout - 2 from wrapping below
  // 0.
  if (layout < 2 || layout > 4) return 1.0f;
  const GameValueEntry* entry = m_splitFactors[layout - 2];
  if (entry != nullptr && entry->value != nullptr) return GameValueFloat::readNumber(entry->value);
  // A factor of 0 would leave no field of view at all.
  if (!m_missingFactorLogged)
    KtLog::warning("GAME", "CameraChaseComponent: %s has no value; the split-screen field of view stays as it is\n",
                   kSplitKeys[layout - 2]);
  m_missingFactorLogged = true;
  return 1.0f;
}

void CameraChaseComponent::step(float dt, uint32_t layout) {
  if (m_slots[0].logic != &m_chase) {
    m_slots[0] = Slot{&m_chase, 1.0f, 1.0f, kUnlimitedRate, kUnlimitedRate};
    m_chase.begin(this);
  }
  KtQuaternion rotation;
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  float fov = 0.0f;
  for (uint32_t i = 0; i < kSlots && m_slots[i].logic != nullptr;) {
    Slot& slot = m_slots[i];
    // Eases the linear weight: 0.25 gives b = 0.146, 0.5 gives 0.5 and 1 gives 1. Slot 0 stays at
    // weight 1, so it replaces the starting values above. A logic pushed with a blend-in has b = 0
    // in its first step.
    const float b = (1.0f - std::cos(KtMath::kPi * slot.weight)) / 2.0f;
    // Nothing in step raises targetWeight again, so one false result commits the logic to leaving,
    // though it is still updated while it fades.
    if (!slot.logic->update(dt)) slot.targetWeight = 0.0f;
    const KtMatrix4& t = slot.logic->transform;
    const KtQuaternion own = KtCameraMath::quaternionOf(t);
    // Each slot blends over everything beneath it, so the weights need not add up to 1: 45 degrees
    // below a logic of 60 at b = 0.5 gives 52.5.
    if (b < 1.0f) {
      KtQuaternion::slerp(rotation, b, rotation, own);
      position = {position.x + (t.col[3].x - position.x) * b, position.y + (t.col[3].y - position.y) * b,
                  position.z + (t.col[3].z - position.z) * b, 1.0f};
      fov += (slot.logic->fieldOfView - fov) * b;
    } else {
      rotation = own;
      position = {t.col[3].x, t.col[3].y, t.col[3].z, 1.0f};
      fov = slot.logic->fieldOfView;
    }
    // The clamps land exactly on the target, which lets the tests below compare with 0 and 1.
    if (slot.targetWeight > slot.weight) slot.weight = std::fmin(slot.weight + slot.blendInRate * dt, slot.targetWeight);
    else slot.weight = std::fmax(slot.weight - slot.blendOutRate * dt, slot.targetWeight);
    if (slot.weight == 0.0f) {
      // Saved first, because after removeSlot the reference slot shows the logic that moved down;
      // i stays, so that one comes next.
      CameraLogicBase* leaving = slot.logic;
      removeSlot(i);
      leaving->end();
      continue;
    }
    // Slot 0 is never dropped, hence i >= 2. When slot 2 reaches weight 1 it moves to slot 1 and
    // slot 3 to slot 2, so the unchanged i continues with the next logic.
    if (i >= 2 && slot.weight == 1.0f) {
      removeSlot(i - 1);  // the logic below is hidden for good; it is not ended
      continue;
    }
    ++i;
  }
  m_cameraTransform = KtCameraMath::matrixOf(rotation, position);
  m_cameraTransform.col[3] = position;
  m_fieldOfView = fov * fieldOfViewFactor(layout);
}

KtErrorCode CameraChaseComponent::update(double dt, KtCameraState& state) {
  step(static_cast<float>(dt), viewports != nullptr ? viewports->getLayout() : 0);
  state.position = m_cameraTransform.col[3];
  state.rotation = KtCameraMath::quaternionOf(m_cameraTransform);
  state.lens.setFieldOfView(m_fieldOfView * KtMath::kPi / 180.0f);
  return 0;
}

const char* const CameraChaseComponent::kSharedKeyNames[kSharedKeys] = {
    "tb_camera.protoCam.minHeight",          "tb_camera.protoCam.maxHeight",
    "tb_camera.protoCam.fieldOfView",        "tb_camera.protoCam.heightSmoothing",
    "tb_camera.protoCam.minEliminationDistance", "tb_camera.protoCam.maxEliminationDistance",
    "tb_camera.protoCam.angleToGround",      "tb_camera.protoCam.angleToWorld",
    "tb_camera.protoCam.ratchetMechanismOn", "tb_camera.protoCam.kartBlendTime",
    "tb_camera.protoCam.minKartBlendWeight", "tb_camera.protoCam.leadToLastBias",
    "tb_camera.protoCam.orientationTrackingSpeed"};

void CameraChaseComponent::reloadSharedCameraSettings(const GameValueDatabase* database, int32_t group) {
  char track[sizeof(m_sharedTrack)];
  // The local copy is needed because the load prints into m_sharedTrack, and snprintf must not
  // read the buffer it writes.
  std::memcpy(track, m_sharedTrack, sizeof(track));
  loadSharedCameraSettings(database, track, group);
}

void CameraChaseComponent::loadSharedCameraSettings(const GameValueDatabase* database, const char* trackName, int32_t group) {
  if (trackName == nullptr) trackName = "";
  std::snprintf(m_sharedTrack, sizeof(m_sharedTrack), "%s", trackName);
  // Fresh settings put zoneCount back to 0, so a second load replaces the zones instead of adding
  // to them.
  m_shared = SharedSettings{};
  for (uint32_t i = 0; i < kSharedKeys; ++i) m_shared.values[i] = database != nullptr ? database->lookup(kSharedKeyNames[i]) : nullptr;
  char root[128];
  if (group != 0) std::snprintf(root, sizeof(root), "%s_%s%d", "tb_camera", trackName, group);
  else std::snprintf(root, sizeof(root), "%s_%s", "tb_camera", trackName);
  GameValueCollection zones(database, root, "CameraZoneSettings");
  const int32_t count = zones.isValid() ? zones.getCount() : 0;
  // zones past the table's size are left out
  for (int32_t i = 0; i < count && m_shared.zoneCount < kMaxZones; ++i) {
    GameValueCollection zone = zones.getInstance(i);
    SharedZone& z = m_shared.zones[m_shared.zoneCount++];
    z.angleToGround = zone.getField("angleToGround");
    z.angleToWorld = zone.getField("angleToWorld");
    z.trackDelta = zone.getField("trackDelta");
    z.transitionTime = zone.getField("transitionTime");
    char key[192];
    // The next three keys hang off root, not the zone, so the zones of one load share these
    // entries.
    std::snprintf(key, sizeof(key), "%s.overrideFoV", root);
    z.overrideFov = database != nullptr ? database->lookup(key) : nullptr;
    std::snprintf(key, sizeof(key), "%s.fieldOfView", root);
    z.fieldOfView = database != nullptr ? database->lookup(key) : nullptr;
    std::snprintf(key, sizeof(key), "%s.cameraMinHeight", root);
    z.cameraMinHeight = database != nullptr ? database->lookup(key) : nullptr;
  }
  const GameValueEntry* minHeight = m_shared.values[0];
  m_shared.height = minHeight != nullptr ? GameValueFloat::readNumber(minHeight->value) : 0.0f;
}
