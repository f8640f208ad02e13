// The chase parameter zone and its factory.
#include "camera_audio/cameras/camera_param_trigger_component.h"

#include "base/app/kt_application.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/overlap_scratch.h"
#include "framework/kart_view.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

#include <cstring>

// Offers a camera parameter set to the chase cameras of karts that overlap a physics zone.
// readSets loads the sets and finds the zone beside this component; update then collects the
// overlapping karts and hands them to step, which goes from kart to viewport camera to chase
// logic. Both do nothing while the component is inactive or has no zone. The pointer to the camera
// system is used by step and by the destructor, so forgetCameras has to clear it before that
// system goes.
KT_DEFINE_TYPE(CameraParamTriggerComponent, "CamParamTrigger", &KtGameComponent::s_typeInfo);

namespace {

// 87 missing, 0 empty (both stop the read), -1 read.
int32_t readName(const KtComponentPropertySources& sources, const char* name, char* out, uint32_t capacity) {
  if (!KtRenderPropertyReader::readText(sources, name, out, capacity))
    return KT_FAIL(KtErr::kBadNumber, "CamParamTrigger: no property %s", name);
  // Success is -1 because readSets returns any code from 0 up as its own result; an empty name
  // therefore ends the read without an error.
  return out[0] == 0 ? 0 : -1;
}
} // namespace

CameraParamTriggerComponent::CameraParamTriggerComponent(CameraSystem* cameras, KtIAllocPool*) : m_cameras(cameras) {}

CameraParamTriggerComponent::~CameraParamTriggerComponent() {
  // The camera system lists plain pointers, so the zone has to leave the list before its memory
  // goes.
  if (m_cameras != nullptr) (void)m_cameras->removeParamTrigger(this);  // 2 when never listed
}

KtErrorCode CameraParamTriggerComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  return readSets(ctx.sources, GameValueDatabase::instance(), KtApplication::performanceTier());
}

KtErrorCode CameraParamTriggerComponent::readSets(const KtComponentPropertySources& sources, const GameValueDatabase* database,
                                                  int32_t tier) {
  // Row s belongs to sets[s]. The columns run name, root, template, while load below takes the
  // root before the name.
  static const char* const kNames[2][3] = {{"GDVParamsName", "GDVParamsRoot", "GDVParamsTemplate"},
                                           {"BoostGDVParamsName", "BoostGDVParamsRoot", "BoostGDVParamsTemplate"}};
  ChaseCameraParams* sets[2] = {&params, &boostParams};
  // Cleared first, so an early return below leaves no zone from an earlier read and update and
  // step stay idle.
  zone = nullptr;
  for (uint32_t s = 0; s < 2; ++s) {
    char values[3][64];
    for (uint32_t k = 0; k < 3; ++k)
      if (const int32_t code = readName(sources, kNames[s][k], values[k], sizeof(values[k])); code >= 0) return code;
    if (std::strcmp(values[2], kSetType) == 0) sets[s]->load(database, tier, values[1], values[0]);
  }
  zone = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                 KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                           : nullptr;
  KT_FAIL_IF(zone == nullptr, KtErr::kFailed, "CamParamTrigger: no StaticPhysics sibling");
  return 0;
}

void CameraParamTriggerComponent::update() {
  if (!active || zone == nullptr) return;
  // The overlap list takes its storage from this stack buffer. The order of the declarations
  // matters: locals are destroyed in reverse, so the vector goes while its pool and the buffer
  // still exist.
  alignas(16) uint8_t storage[OverlapScratch::kBytes];
  KtMemoryAllocOnly scratch(storage, OverlapScratch::kBytes, KtPoolParams("CAMERA_PARAM_SCRATCH"));
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  // A failed query skips this frame only; the next update asks again.
  if (overlaps.setCapacity(OverlapScratch::kMaxOverlaps, OverlapScratch::kMaxOverlaps) != 0 || zone->getOverlappingGeometries(overlaps, OverlapScratch::kFlags) != 0) return;
  Kart* karts[OverlapScratch::kMaxOverlaps];
  uint32_t count = 0;
  for (uint32_t i = 0; i < overlaps.count() && count < OverlapScratch::kMaxOverlaps; ++i) {
    // The cast cannot be checked, so a geometry's user data has to be null or point to a
    // KtGameComponentHierarchy.
    auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
    Kart* kart = KartView::on(object);
    if (kart != nullptr) karts[count++] = kart;
  }
  step(karts, count);
}

void CameraParamTriggerComponent::step(Kart* const* karts, uint32_t count) {
  if (!active || zone == nullptr || m_cameras == nullptr) return;
  for (uint32_t k = 0; k < count; ++k) {
    const Kart* kart = karts[k];
    if (kart == nullptr || KartView::get()->entrantOf(*kart) == nullptr || KartView::get()->isRaceOver(*kart)) continue;
    for (uint32_t v = 0; v < m_cameras->getViewportTableSize(); ++v) {
      CameraChaseComponent* chase = m_cameras->getViewportCamera(v);
      // Kart and camera are matched by the 16 bytes of the object key. The first viewport that
      // follows the kart ends the search for it, whether or not its camera has a chase logic.
      if (chase == nullptr || std::memcmp(chase->getTargetId(), KartView::get()->objectKeyOf(*kart), 16) != 0) continue;
      for (uint32_t slot = 0; slot < CameraChaseComponent::kSlots; ++slot)
        if (CameraLogicBase* logic = chase->getLogic(slot); logic != nullptr && logic->getType() == &CameraLogicChase3::s_typeInfo) {
          // The type test above compares for equality, which makes this cast valid; a derived
          // logic with type information of its own would be passed over.
          static_cast<CameraLogicChase3*>(logic)->applyParamOverride(params);
          break;
        }
      break;
    }
  }
}

CameraParamTriggerFactory::CameraParamTriggerFactory() : KtGameComponentFactory(CameraParamTriggerComponent::s_typeInfo) {}

KtGameComponent* CameraParamTriggerFactory::createComponent() {
  auto* component = ktPoolNew<CameraParamTriggerComponent>(owner, cameras, owner);
  // A component that cannot be listed would never get its frame update, so it is destroyed and the
  // caller gets null. Without a camera system the component is still made, but stays unlisted and
  // step returns at once.
  if (component != nullptr && cameras != nullptr && cameras->addParamTrigger(component) != 0) {
    (void)KtGameComponentFactory::destroyComponent(component);
    return nullptr;
  }
  return component;
}
