// Basic and spinner movers: position along the node path into a world transform.
#include "camera_audio/world_animation/node_movers.h"

#include "base/math/kt_math.h"
#include "base/math/kt_quaternion.h"
#include "camera_audio/world_animation/mover_base_component.h"
#include "camera_audio/world_animation/mover_node_component.h"
#include "logic/animation/kt_anim_components.h"
#include "physics/components/kt_static_physics_component.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/kt_property_store.h"
#include "world/render/kt_model_component.h"
#include "ui/utils/utils.h"
#include "world/render/kt_render_property_reader.h"

#include <cmath>

// Turns a mover's position, counted in path segments, into a world transform and hands it to
// placeObject. The base update runs first and position is read afterwards: its whole part picks
// the segment, and its fraction goes through the ease of the node being approached. The basic
// mover blends transforms, while the spinner blends angles and builds a rotation from the result.
// Segment i runs from node i - 1 to node i, with the start standing in before node 0.
KT_DEFINE_TYPE(BasicMoverComponent, "MoverBasic", &MoverBaseClass::s_typeInfo);
KT_DEFINE_TYPE(SpinnerMoverComponent, "MoverSpinner", &MoverBaseClass::s_typeInfo);

namespace {

// Segment index and fraction of a position inside the path.
void split(float position, uint32_t& index, float& fraction) {
  // The position must not be negative, as a whole part of -1 or less has no uint32_t value. 2.25
  // gives index 2 and fraction 0.25.
  const float whole = std::trunc(position);
  index = static_cast<uint32_t>(whole);
  fraction = position - whole;
}
} // namespace

void BasicMoverComponent::targetTransform(KtMatrix4& out) const {
  // out begins as the start transform, which is the answer when there is no path and also the
  // origin of segment 0.
  out = settings != nullptr ? settings->startTransform : KtMatrix4{};
  const uint32_t count = nodes.count();
  if (segmentCount <= 0.0f || count == 0) return;
  if (position >= segmentCount) {
    out = *nodes[count - 1]->getTransform();
    return;
  }
  uint32_t i = 0;
  float f = 0.0f;
  split(position, i, f);
  if (i >= count) i = count - 1;
  // A copy, because out is about to be overwritten and for segment 0 it holds the start. At
  // position 2.25 the blend runs from node 1 to node 2, with node 2's ease applied to 0.25.
  const KtMatrix4 from = i == 0 ? out : *nodes[i - 1]->getTransform();
  Utils::interpolateTransform(out, from, *nodes[i]->getTransform(), nodes[i]->ease(f).y);
}

bool BasicMoverComponent::followsAnimation() const {
  return nodes.count() == 0 && staticPhysics != nullptr && parent != nullptr &&
         KtGameObjectInstance::findComponent(parent, &KtAnimComponent::s_typeInfo) != nullptr;
}

void BasicMoverComponent::bodyTransform(KtMatrix4& out, const KtMatrix4& start, KtIPoseContainer* source) {
  out = start;
  KtSkeletonInstance* pose = source != nullptr ? source->getPose() : nullptr;
  if (pose == nullptr || pose->getBoneCount() == 0) return;
  // The root bone's matrix acts first, then start carries the result into the world.
  KtMatrix4::multiply(out, start, pose->getLocalMatrices()[0]);  // the pose's root
}

void BasicMoverComponent::update(float raceTime) {
  MoverBaseClass::update(raceTime);
  KtMatrix4 target;
  targetTransform(target);
  // Past this test there are no nodes, so target is the plain start, and staticPhysics is known to
  // be non-null.
  if (!followsAnimation()) {
    placeObject(target);
    return;
  }
  // The object stays at its start; only its collision body follows the animated model.
  placeObject(target, staticPhysics);
  KtMatrix4 body;
  bodyTransform(body, target, model);
  staticPhysics->moveTo(body);
}

KtErrorCode SpinnerMoverComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = MoverBaseClass::initialise(ctx, assets)) return code;
  // Both vectors are read before a failure is returned, so a missing axis still leaves the offset
  // loaded.
  const bool axis = KtRenderPropertyReader::readVector(ctx.sources, "AxisVector", &AxisVector.x);
  if (!KtRenderPropertyReader::readVector(ctx.sources, "OffsetVector", &OffsetVector.x))
    return KT_FAIL(KtErr::kBadNumber, "MoverSpinner %s: no OffsetVector", getName());
  KT_FAIL_IF(!axis, KtErr::kBadNumber, "MoverSpinner %s: no AxisVector (it does not turn)", getName());
  return 0;
}

KtErrorCode SpinnerMoverComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t flags) {
  if (KtErrorCode code = MoverBaseClass::publishProperties(store, path, flags)) return code;
  if (KtErrorCode code = store.publishValue(path, "AxisVector", &AxisVector, sizeof(AxisVector), KtPropertyStore::kUpdateThread)) return code;
  return store.publishValue(path, "OffsetVector", &OffsetVector, sizeof(OffsetVector), KtPropertyStore::kUpdateThread);
}

float SpinnerMoverComponent::currentAngle() const {
  const uint32_t count = nodes.count();
  if (segmentCount <= 0.0f || count == 0) return 0.0f;
  if (position >= segmentCount) return nodes[count - 1]->Angle * KtMath::kRadiansPerDegree;
  uint32_t i = 0;
  float f = 0.0f;
  split(position, i, f);
  if (i >= count) i = count - 1;
  // Segment 0 turns from 0 degrees. With node angles 90 and 180, an eased fraction of 0.5 in
  // segment 1 gives 135 degrees, returned as about 2.356 radians.
  const float a = i == 0 ? 0.0f : nodes[i - 1]->Angle;
  const float b = nodes[i]->Angle;
  return (a + (b - a) * nodes[i]->ease(f).y) * KtMath::kRadiansPerDegree;
}

void SpinnerMoverComponent::transformAt(KtMatrix4& out, float angle) const {
  const KtMatrix4 start = settings != nullptr ? settings->startTransform : KtMatrix4{};
  // The axis is not normalised first: a longer axis turns further.
  const float s = std::sin(angle * 0.5f);
  // For axis (0, 2, 0) at 90 degrees, y is 1.414 and w 0.707; dividing by the length 1.581 leaves
  // w at 0.447, a turn of about 127 degrees.
  KtQuaternion q{AxisVector.x * s, AxisVector.y * s, AxisVector.z * s, std::cos(angle * 0.5f)};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  q = n > 0.0f ? KtQuaternion{q.x / n, q.y / n, q.z / n, q.w / n} : KtQuaternion{};
  KtMatrix4 spin;
  Utils::rotationFromQuaternion(spin, q);
  KtMatrix4 rotation = start;
  // The translation is cleared so that the product holds rotation alone; the position is put back
  // at the end.
  rotation.col[3] = KtVector4{0.0f, 0.0f, 0.0f, 1.0f};
  KtMatrix4::multiply(out, rotation, spin);  // the spin acts in the object's own frame
  // With w = 0 the offset is turned but not translated.
  KtVector4 offset{OffsetVector.x, OffsetVector.y, OffsetVector.z, 0.0f};
  KtMatrix4::transformVector4(offset, out, offset);
  out.col[3] = KtVector4{start.col[3].x + offset.x, start.col[3].y + offset.y, start.col[3].z + offset.z, 1.0f};
}

void SpinnerMoverComponent::update(float raceTime) {
  MoverBaseClass::update(raceTime);
  KtMatrix4 target;
  transformAt(target, currentAngle());
  placeObject(target);
}
