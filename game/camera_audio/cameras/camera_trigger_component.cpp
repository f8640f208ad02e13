// The camera trigger zone, its two cameras and its factory.
#include "camera_audio/cameras/camera_trigger_component.h"

#include "base/containers/kt_vector.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "events/kt_event_node.h"
#include "framework/overlap_scratch.h"
#include "framework/kart_view.h"
#include "physics/components/kt_static_physics_component.h"
#include "physics/kt_physics_object.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "world/events/kt_event_component.h"
#include "world/events/kt_world_object_node.h"
#include "world/kt_component_init_context.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>
#include <cstring>

// Lets a zone put a standing or travelling shot on a player's view. Each frame update gathers the
// overlapping karts, step matches them to viewports by target id and starts shots, and
// finishViewports detects endings and fires the graph output; a start event reaches the same
// startForViewport. Shots sit as raw pointers on a chase component's stack, so releaseLogics takes
// them off before freeing them. Zone and shot share the active and seen flags: a shot's own update
// clears active when its time or distance runs out, and the zone's next step notices.
KT_DEFINE_TYPE(CameraLogicStatic, "CamLogicStatic", &CameraLogicBase::s_typeInfo);
KT_DEFINE_TYPE(CameraLogicAnimated, "CamLogicAnim", &CameraLogicBase::s_typeInfo);
KT_DEFINE_TYPE(CameraTriggerComponent, "CameraTrigger", &KtGameComponent::s_typeInfo);

namespace {
const KtVector4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};
const KtVector4 kWorldSide{1.0f, 0.0f, 0.0f, 0.0f};

// Columns 0 to 2 are the axes and column 3 the translation. The w of p is ignored and the result's
// w is 1, so the input always counts as a point.
KtVector4 transformPoint(const KtMatrix4& m, const KtVector4& p) {
  return {m.col[0].x * p.x + m.col[1].x * p.y + m.col[2].x * p.z + m.col[3].x,
          m.col[0].y * p.x + m.col[1].y * p.y + m.col[2].y * p.z + m.col[3].y,
          m.col[0].z * p.x + m.col[1].z * p.y + m.col[2].z * p.z + m.col[3].z, 1.0f};
}

bool onStack(const CameraChaseComponent& chase, const CameraLogicBase* logic) {
  for (uint32_t k = 0; k < CameraChaseComponent::kSlots; ++k)
    if (chase.getLogic(k) == logic) return true;
  return false;
}

// The kart a zone may act for: one with an entrant that is still racing.
bool racing(const Kart* kart) {
  return kart != nullptr && KartView::get()->entrantOf(*kart) != nullptr && !KartView::get()->isRaceOver(*kart);
}

// Reads every property; false when any is missing (those found are still applied).
bool readSettings(const KtComponentPropertySources& sources, CameraTriggerSettings& s) {
  namespace R = KtRenderPropertyReader;
  // The flags are read through bytes that start from the current settings, so a property that is
  // not found keeps its default when copied back below.
  uint8_t relativePos = s.relativePosition, fixedTarget = s.fixedTarget, relativeTarget = s.relativeTarget,
          physicsTest = s.physicsTest;
  float position[4] = {s.cameraPosition.x, s.cameraPosition.y, s.cameraPosition.z, 1.0f};
  float lookAt[4] = {s.lookAtPosition.x, s.lookAtPosition.y, s.lookAtPosition.z, 1.0f};
  bool complete = R::readByte(sources, "RelativePos", relativePos);
  // The read stands left of && so that it still runs after an earlier one failed; the other way
  // round, one missing property would skip all the later ones.
  complete = R::readVector(sources, "CameraPosition", position) && complete;
  complete = R::readByte(sources, "FixedTarget", fixedTarget) && complete;
  complete = R::readByte(sources, "RelativeTarget", relativeTarget) && complete;
  complete = R::readVector(sources, "LookAtPosition", lookAt) && complete;
  complete = R::readFloat(sources, "FOV", s.fieldOfView) && complete;
  complete = R::readFloat(sources, "Duration", s.duration) && complete;
  complete = R::readFloat(sources, "BlendTime", s.blendTime) && complete;
  complete = R::readText(sources, "ExitCondition", s.exitCondition, sizeof(s.exitCondition)) && complete;
  complete = R::readFloat(sources, "MaximumDistance", s.maximumDistance) && complete;
  complete = R::readByte(sources, "PhysicsTest", physicsTest) && complete;
  s.relativePosition = relativePos != 0;
  s.fixedTarget = fixedTarget != 0;
  s.relativeTarget = relativeTarget != 0;
  s.physicsTest = physicsTest != 0;
  // The w is forced to 1 whatever fourth component the property held, since these are used as
  // points.
  s.cameraPosition = {position[0], position[1], position[2], 1.0f};
  s.lookAtPosition = {lookAt[0], lookAt[1], lookAt[2], 1.0f};
  return complete;
}
} // namespace

void CameraLogicTriggerShot::configure(const CameraTriggerSettings& s) {
  cameraPosition = s.cameraPosition;
  // m_lookAt keeps the point as configured, because aim overwrites aimPoint with its world
  // position and must start from the raw value each time.
  m_lookAt = aimPoint = s.lookAtPosition;
  fieldOfView = s.fieldOfView;
  duration = s.duration;
  relativePosition = s.relativePosition;
  fixedTarget = s.fixedTarget;
  // With FixedTarget false and RelativeTarget false this still gives true: a followed aim has to
  // be in the kart's frame, or recomputing it would never move it.
  relativeTarget = s.fixedTarget ? s.relativeTarget : true;
  physicsTest = s.physicsTest;
}

const Kart* CameraLogicTriggerShot::target() const { return owner != nullptr ? owner->getTarget() : nullptr; }

KtVector4 CameraLogicTriggerShot::inKartFrame(const KtVector4& p, bool relative) const {
  const Kart* kart = target();
  return relative && kart != nullptr ? transformPoint(KartView::get()->worldTransformOf(*kart), p) : KtVector4{p.x, p.y, p.z, 1.0f};
}

void CameraLogicTriggerShot::aim(bool recomputeAim) {
  if (recomputeAim) aimPoint = inKartFrame(m_lookAt, relativeTarget);
  transform = cameraLookAt(m_eye, aimPoint, kWorldUp, kWorldSide);
}

void CameraLogicTriggerShot::begin(CameraChaseComponent* component) {
  CameraLogicBase::begin(component);
  // Must come before basePosition, which derives the travelling camera's progress from timeLeft. A
  // leftover 0 from an earlier run would put the eye at the path's end.
  timeLeft = duration;  // the travelling camera starts at its path's start
  m_eye = inKartFrame(basePosition(), relativePosition);
  // Computes the aim even for a fixed target: this is where its world point is settled, and later
  // updates leave it alone.
  aim(true);
}

// Shared end of both updates. With 0.01 s left and a dt of 0.016 the clock stops at 0 and the shot
// goes inactive. An inactive shot is not touched, so the clock cannot revive it, and an ending by
// distance stays visible to finishViewports.
bool CameraLogicTriggerShot::finishStep(float dt) {
  timeLeft = std::fmax(0.0f, timeLeft - dt);
  if (active != 0) setActive(timeLeft > 0.0f);
  return CameraLogicBase::update(dt);
}

bool CameraLogicStatic::update(float dt) {
  if (const Kart* kart = target()) {
    // a fixed aim stays where begin put it; a followed one is in the kart's current frame
    aim(!fixedTarget);
    // Measured from the eye that begin placed, which a standing camera never moves, to the kart's
    // origin. Exactly maximumDistance still counts as near enough. This limit applies whatever
    // exitCondition says.
    const KtVector4 d = Utils::sub(KartView::get()->worldTransformOf(*kart).col[3], m_eye);
    if (Utils::length(d) > maximumDistance && active != 0) setActive(false);
  }
  return finishStep(dt);
}

KtVector4 CameraLogicAnimated::basePosition() const {
  // Progress runs from 0 to 1 as time runs out: duration 4 with 3 left gives 0.25. A zero duration
  // gives 0 instead of dividing by it.
  const float progress = duration > 0.0f ? 1.0f - timeLeft / duration : 0.0f;
  // Starts as the configured position, which is the answer when there is no path.
  KtVector4 at{cameraPosition.x, cameraPosition.y, cameraPosition.z, 1.0f};
  if (path != nullptr) (void)path->evaluate(progress, at);
  at.w = 1.0f;
  return at;
}

bool CameraLogicAnimated::update(float dt) {
  if (target() != nullptr) {
    // The eye is worked out anew each frame, from timeLeft before finishStep lowers it, so the
    // first update after begin still shows the path's start. Without a kart the eye and aim stay
    // put while the clock runs on.
    m_eye = inKartFrame(basePosition(), relativePosition);
    aim(!fixedTarget);
  }
  return finishStep(dt);
}

CameraTriggerComponent::CameraTriggerComponent(CameraSystem* cameras, KtIAllocPool* pool) : m_cameras(cameras), m_pool(pool) {}

CameraTriggerComponent::~CameraTriggerComponent() {
  // Runs while m_cameras is still set, because finding the chase cameras that hold these logics
  // goes through it. After forgetCameras both steps skip the camera system.
  releaseLogics();
  if (m_cameras != nullptr) (void)m_cameras->removeCameraTrigger(this);  // 2 when never listed
}

// Freed entries become null, so a second call does nothing; destroy and the destructor can both
// make it.
void CameraTriggerComponent::releaseLogics() {
  for (CameraLogicTriggerShot*& logic : m_logics) {
    if (logic == nullptr) continue;
    // a chase camera still showing it lets go first
    for (uint32_t v = 0; m_cameras != nullptr && v < kViewports; ++v)
      if (CameraChaseComponent* chase = m_cameras->getViewportCamera(v); chase != nullptr && onStack(*chase, logic))
        chase->clearLogics();
    ktPoolDelete(m_pool, logic);
    logic = nullptr;
  }
}

// All four logics are of one kind, chosen by whether a spline is given. Old logics are released
// first, so it can be called again. If memory runs out part way, the logics already made stay in
// m_logics for the next releaseLogics.
KtErrorCode CameraTriggerComponent::buildLogics(const CameraTriggerSettings& s, const SplineAnimationComponent* spline) {
  settings = s;
  releaseLogics();
  for (CameraLogicTriggerShot*& logic : m_logics) {
    if (spline != nullptr) {
      auto* animated = ktPoolNew<CameraLogicAnimated>(m_pool);
      if (animated != nullptr) animated->path = spline;
      logic = animated;
    } else {
      auto* fixed = ktPoolNew<CameraLogicStatic>(m_pool);
      if (fixed != nullptr) fixed->maximumDistance = s.maximumDistance;
      logic = fixed;
    }
    KT_FAIL_IF(logic == nullptr, KtErr::kNoMemory, "CameraTrigger: no memory for its cameras");
    logic->configure(s);
  }
  return 0;
}

KtErrorCode CameraTriggerComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  CameraTriggerSettings read;
  // The result is held back until the logics are built, so a missing property is reported but the
  // zone still has its siblings and cameras, running on defaults.
  const bool complete = readSettings(ctx.sources, read);
  // The siblings are optional. Without a zone no kart is ever found, without events nothing is
  // heard or fired, and without a path the cameras stand still.
  zone = parent != nullptr ? static_cast<KtStaticPhysicsComponent*>(
                                 KtGameObjectInstance::findComponent(parent, &KtStaticPhysicsComponent::s_typeInfo))
                           : nullptr;
  events = parent != nullptr
               ? static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo))
               : nullptr;
  path = parent != nullptr ? static_cast<SplineAnimationComponent*>(
                                 KtGameObjectInstance::findComponent(parent, &SplineAnimationComponent::s_typeInfo))
                           : nullptr;
  if (KtErrorCode code = buildLogics(read, path)) return code;
  KT_FAIL_IF(!complete, KtErr::kBadNumber, "CameraTrigger %s: a property is missing; its default is used",
             ctx.name != nullptr ? ctx.name : "");
  return 0;
}

KtErrorCode CameraTriggerComponent::destroy(KtGameObjectDefinitions& defs) {
  releaseLogics();
  events = nullptr;
  return KtGameComponent::destroy(defs);
}

KtErrorCode CameraTriggerComponent::activate() {
  if (events != nullptr)
    (void)events->addListener(kStartEvent, KtEventComponent::Listener::fromMember(this, &CameraTriggerComponent::onEvent));
  active = true;
  return 0;
}

KtErrorCode CameraTriggerComponent::deactivate() {
  // Makes update and step return at once; the logics are kept.
  active = false;
  return 0;
}

KtErrorCode CameraTriggerComponent::onEvent(uint32_t, KtWorldObjectNode* sender) {
  const KtDataPort<int32_t> port =
      sender != nullptr ? sender->getSetup().findPort<int32_t>(kStartViewportData) : KtDataPort<int32_t>();
  // A missing sender or port becomes -1, which the range check below rejects along with anything
  // above 3.
  const int32_t viewport = port ? port.get() : -1;
  KT_FAIL_IF(viewport < 0 || viewport >= static_cast<int32_t>(kViewports), KtErr::kInvalid,
             "CameraTrigger: the start event names viewport %d", viewport);
  startForViewport(static_cast<uint32_t>(viewport));
  return 0;
}

// Used by both the zone and the start event, so it does not check that the viewport's kart is in
// the zone or racing; step does that for its own calls.
void CameraTriggerComponent::startForViewport(uint32_t viewport, const float* blend) {
  CameraLogicTriggerShot* logic = getLogic(viewport);
  CameraChaseComponent* chase = m_cameras != nullptr ? m_cameras->getViewportCamera(viewport) : nullptr;
  if (logic == nullptr || chase == nullptr) return;
  const float time = blend != nullptr ? *blend : settings.blendTime;
  // A logic already on the stack is not pushed twice, only made active again.
  if (!onStack(*chase, logic)) chase->pushLogic(logic, time, time);
  logic->setActive(true);
}

void CameraTriggerComponent::update() {
  if (!active) return;
  // The karts in the zone, in a scratch block on the stack: a zone's frame allocates nothing.
  alignas(16) uint8_t storage[OverlapScratch::kBytes];
  KtMemoryAllocOnly scratch(storage, OverlapScratch::kBytes, KtPoolParams("CAMERA_TRIGGER_SCRATCH"));
  // Declared after scratch so that it is destroyed first, while the memory it uses still exists.
  // The full capacity is reserved up front.
  KtVector<KtPhysicsGeometry*> overlaps(&scratch);
  Kart* karts[OverlapScratch::kMaxOverlaps];
  uint32_t count = 0;
  if (zone != nullptr && overlaps.setCapacity(OverlapScratch::kMaxOverlaps, OverlapScratch::kMaxOverlaps) == 0 &&
      zone->getOverlappingGeometries(overlaps, OverlapScratch::kFlags) == 0) {
    // The bound on count keeps writes inside karts. Entries are not made unique: a kart
    // overlapping with two geometries is listed twice.
    for (uint32_t i = 0; i < overlaps.count() && count < OverlapScratch::kMaxOverlaps; ++i) {
      auto* object = overlaps[i] != nullptr ? reinterpret_cast<KtGameComponentHierarchy*>(overlaps[i]->getUserData()) : nullptr;
      Kart* kart = KartView::on(object);
      if (kart != nullptr) karts[count++] = kart;
    }
  }
  // Runs even with no karts or a failed query, since step must still clear the seen flags and
  // report endings.
  step(karts, count);
}

void CameraTriggerComponent::step(Kart* const* karts, uint32_t count) {
  if (!active) return;
  for (CameraLogicTriggerShot* logic : m_logics)
    if (logic != nullptr) logic->seenThisFrame = false;
  for (uint32_t k = 0; zone != nullptr && k < count; ++k) {
    if (!racing(karts[k])) continue;
    for (uint32_t j = 0; j < kViewports; ++j) {
      CameraChaseComponent* chase = m_cameras != nullptr ? m_cameras->getViewportCamera(j) : nullptr;
      CameraLogicTriggerShot* logic = m_logics[j];
      // The viewport belongs to this kart when its chase camera targets the same 16-byte id. Karts
      // that no viewport follows match nothing.
      if (chase == nullptr || logic == nullptr || std::memcmp(chase->getTargetId(), KartView::get()->objectKeyOf(*karts[k]), 16) != 0) continue;
      // Example: with a duration of 2 s and a kart inside for 5 s, the shot ends at 2 s and this
      // stays true for the remaining 3 s, so it does not restart.
      const bool wasSeen = logic->seenLastFrame;
      logic->seenThisFrame = true;
      // a kart that stayed in after its camera ended must leave for a frame first
      if (!onStack(*chase, logic) && !wasSeen) startForViewport(j);
    }
  }
  finishViewports();
}

void CameraTriggerComponent::finishViewports() {
  // Only this text changes anything here; time and distance end a shot under any exit condition.
  const bool exitZone = std::strcmp(settings.exitCondition, "exit zone") == 0;
  for (uint32_t i = 0; i < kViewports; ++i) {
    CameraLogicTriggerShot* logic = m_logics[i];
    const Entrant* entrant = CameraSystem::findEntrantInViewport(i);
    // A viewport with no entrant, or whose kart has finished the race, gets no ending and no
    // output. An entrant without a kart is still handled.
    if (logic == nullptr || entrant == nullptr || (entrant->kart != nullptr && KartView::get()->isRaceOver(*entrant->kart))) continue;
    // This also ends a shot started by an event on the next step if the kart is not in the zone.
    if (!logic->seenThisFrame && exitZone && logic->active != 0) logic->setActive(false);
    // Inactive now but active before marks the moment of ending, whichever rule caused it.
    if (logic->active == 0 && logic->previousActive != 0) {
      const int32_t viewport = static_cast<int32_t>(i);
      if (events != nullptr) {
        // Written before the output fires, so that nodes triggered by it can read which viewport
        // finished.
        events->writeNodeData(kFinishedViewportData, &viewport, sizeof(viewport));
        events->fireOutputs(kFinishedOutput);
      }
      logic->setActive(false);  // level: the output fires once per ending
    }
  }
  // Comes last and covers the skipped viewports too: step compares against these flags next frame,
  // so they must describe the frame just handled.
  for (CameraLogicTriggerShot* logic : m_logics)
    if (logic != nullptr) logic->seenLastFrame = logic->seenThisFrame;
}

CameraTriggerFactory::CameraTriggerFactory() : KtGameComponentFactory(CameraTriggerComponent::s_typeInfo) {}

KtGameComponent* CameraTriggerFactory::createComponent() {
  // The same pool serves the component and, as its second argument, the logics it builds later.
  auto* component = ktPoolNew<CameraTriggerComponent>(owner, cameras, owner);
  // A component that could not be listed would never be stepped, so it is destroyed; its
  // destructor's removal then finds nothing, which is ignored.
  if (component != nullptr && cameras != nullptr && cameras->addCameraTrigger(component) != 0) {
    (void)KtGameComponentFactory::destroyComponent(component);
    return nullptr;  // the list is full: the object goes without its zone
  }
  return component;
}
