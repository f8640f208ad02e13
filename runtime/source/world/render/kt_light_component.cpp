// The light components: properties, parameter records and their publication.
#include "world/render/kt_light_component.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "render/kt_render_light.h"
#include "world/kt_component_init_context.h"
#include "world/kt_property_store.h"
#include "world/render/kt_hierarchical_model_asset.h"
#include "world/render/kt_object_world_matrix.h"
#include "world/render/kt_render_property_reader.h"
#include "storage/asset/kt_dst_asset.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// Reads light properties, converts an object's world matrix into the parameter record of one of
// four light kinds and posts it to a render light. The base class owns the flow: initialise reads
// the properties and creates the render light, while transform changes and property callbacks both
// end in update, which calls the kind's postParams and then sets the transform. Each kind supplies
// its callback name, its property list, its record and the values it publishes. Direction, range,
// cone and extents are derived from the matrix, so a light is sized by scaling its object.
KT_DEFINE_TYPE(KtLightComponent, "Light", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtKeyDirLightComponent, "KeyDirLight", &KtLightComponent::s_typeInfo);
KT_DEFINE_TYPE(KtPointLightComponent, "PointLight", &KtLightComponent::s_typeInfo);
KT_DEFINE_TYPE(KtSpotLightComponent, "SpotLight", &KtLightComponent::s_typeInfo);
KT_DEFINE_TYPE(KtProjLightComponent, "ProjLight", &KtLightComponent::s_typeInfo);

namespace {

struct Vec3 {
  float x, y, z;
};

// Columns 0 to 2 hold the object's axes with their scale, and column 3 its translation.
Vec3 axisColumn(const KtMatrix4& m, int c) { return Vec3{m.col[c].x, m.col[c].y, m.col[c].z}; }
float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 subtract(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// A zero (or non-finite) axis normalises to the zero vector.
void normalised(float out[4], Vec3 v, float sign) {
  const float l = length(v);
  out[3] = 0.0f;
  // The comparison is negated so that a NaN length also lands here; without this branch the
  // divisions below could put NaN into the record.
  if (!(l > 0.0f) || !std::isfinite(l)) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  out[0] = sign * v.x / l;
  out[1] = sign * v.y / l;
  out[2] = sign * v.z / l;
}

// The point through the full transform, divided by its w.
Vec3 image(const KtMatrix4& m, float x, float y, float z) {
  KtVector4 p{x, y, z, 1.0f};
  KtMatrix4::transformVector4(p, m, p);
  // A w of 0 is replaced by 1, so the point comes back undivided instead of infinite.
  const float w = p.w != 0.0f ? p.w : 1.0f;
  return Vec3{p.x / w, p.y / w, p.z / w};
}

// Lights point along their local minus Y axis: down is the negated, normalised Y column and across
// the normalised X column. These unit vectors carry no scale, so callers take range and extents
// from the matrix separately.
void frame(const KtMatrix4& world, float position[4], float down[4], float across[4]) {
  position[0] = world.col[3].x;
  position[1] = world.col[3].y;
  position[2] = world.col[3].z;
  position[3] = 1.0f;
  normalised(down, axisColumn(world, 1), -1.0f);
  normalised(across, axisColumn(world, 0), 1.0f);
}

float reciprocal(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// Records a missing property and carries on, so one initialise reports all that are missing rather
// than just the first. allFound only ever goes from true to false.
bool need(KtComponentInitContext& ctx, bool found, const char* name, bool& allFound) {
  if (!found) {
    (void)ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName(name), nullptr);  // recorded; returned below
    allFound = false;
  }
  return found;
}

// The published size comes from the type of the field, so changing a field's type changes the size
// given to the store. The return value chains the calls: a new error replaces the previous one and
// a success keeps it, so results 0, 5, 0 end as 5.
template <class T>
KtErrorCode publish(KtPropertyStore& store, KtPropertyPath& path, const char* name, T* value, uint32_t callback,
                    KtErrorCode previous) {
  const KtErrorCode code = store.publishValueWithCallback(path, name, value, sizeof(T), callback, KtPropertyStore::kUpdateThread);
  return code != 0 ? code : previous;
}

// Takes the base class, where intensity and attenuation are reachable, so point and spot lights
// can share it.
KtErrorCode publishAttenuation(KtLightComponent& l, KtPropertyStore& store, KtPropertyPath& path, uint32_t callback,
                               KtErrorCode code) {
  code = publish(store, path, "intensity", &l.intensity, callback, code);
  code = publish(store, path, "attenuation_const", &l.attenuation[0], callback, code);
  code = publish(store, path, "attenuation_linear", &l.attenuation[1], callback, code);
  return publish(store, path, "attenuation_quadratic", &l.attenuation[2], callback, code);
}
} // namespace

KtLightComponent::~KtLightComponent() {
  if (m_light != nullptr) ktPoolDelete(m_allocator, m_light);
}

void* KtLightComponent::getInterface(const KtObjectTypeInfo* type) {
  return type == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

KtErrorCode KtLightComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Fails only after readProperties has gone through its whole list. No render light has been
  // created at this point, which is why the methods below test m_light.
  if (!readProperties(ctx)) return KtError::setLast(KtErr::kBadNumber);
  if (m_lightMesh != 0) {
    KtDSTAsset* asset = assets.findAsset(KtAssetGuid::fromU64(m_lightMesh));
    // The guid may name a hierarchical model instead of a mesh. The loop overwrites m_lightMesh at
    // each node, so the last node decides even if its guid is 0. A model without nodes, or an
    // asset of another type, leaves the guid unchanged.
    if (asset != nullptr && KtObjectTypeInfo::isA(asset->getType(), &KtHierarchicalModelAsset::s_typeInfo)) {
      const auto* model = static_cast<KtHierarchicalModelAsset*>(asset);
      // the last node's model is the light's mesh
      for (uint32_t i = 0; i < model->getTableCount(0); ++i)
        m_lightMesh = KtHierarchicalModelAsset::getNodeModelGuid(model->getNode(i));
    }
  }
  // the volume model's resource lands with the model managers: the light goes without one
  KtRnLightDescription description;
  description.creationType = m_kind;
  description.volumeId = m_lightMesh;
  m_light = ktPoolNew<KtRenderLight>(m_allocator, &m_channel, description);
  KT_FAIL_IF(m_light == nullptr, KtErr::kIoError, "%s: no room for the render light", name.text);
  return 0;
}

KtErrorCode KtLightComponent::activate() {
  if (m_light != nullptr) m_light->setEnabled(true);
  return 0;
}

KtErrorCode KtLightComponent::deactivate() {
  if (m_light != nullptr) m_light->setEnabled(false);
  return 0;
}

// The matrix is kept for later property callbacks, which bring none of their own.
void KtLightComponent::onTransformChanged(const KtMatrix4& world) {
  m_lastWorld = world;
  update();
}

void KtLightComponent::update() {
  // The postParams overrides use m_light unchecked, so this test covers them as well.
  if (m_light == nullptr) return;
  const KtWorldObjectComponent* owner =
      parent != nullptr && KtObjectTypeInfo::isA(parent->getType(), &KtWorldObjectComponent::s_typeInfo)
          ? static_cast<const KtWorldObjectComponent*>(parent)
          : nullptr;
  // The owner's current matrix takes precedence; m_lastWorld serves only when the parent is not a
  // world object.
  const KtMatrix4 world = owner != nullptr ? KtObjectWorldMatrix::of(owner) : m_lastWorld;
  postParams(world);
  m_light->setTransform(world);
}

KtErrorCode KtLightComponent::publishProperties(KtPropertyStore& store, KtPropertyPath& path, uint32_t) {
  // A light's values share one callback into update, so a write to any of them reposts the whole
  // record.
  const uint32_t callback = store.registerCallback(
      path, callbackName(), KtDelegate<void()>::fromMember(this, &KtLightComponent::update), KtPropertyStore::kUpdateThread);
  return publishValues(store, path, callback);
}

// The number handed to the base class tells the kinds apart: 0 directional, 1 point, 2 spot, 3
// projected. It ends up in the render light's description.
KtKeyDirLightComponent::KtKeyDirLightComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel)
    : KtLightComponent(allocator, channel, 0) {}
KtPointLightComponent::KtPointLightComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel)
    : KtLightComponent(allocator, channel, 1) {}
KtSpotLightComponent::KtSpotLightComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel)
    : KtLightComponent(allocator, channel, 2) {}
KtProjLightComponent::KtProjLightComponent(KtIAllocPool* allocator, KtRnCommandChannel& channel)
    : KtLightComponent(allocator, channel, 3) {}

const char* KtKeyDirLightComponent::callbackName() const { return "light"; }
const char* KtPointLightComponent::callbackName() const { return "pointlight"; }
const char* KtSpotLightComponent::callbackName() const { return "spotlight"; }
const char* KtProjLightComponent::callbackName() const { return "projlight"; }

bool KtKeyDirLightComponent::readProperties(KtComponentInitContext& ctx) {
  using namespace KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  bool all = true;
  // need is called for its side effect: one missing property turns the result false, while the
  // reads after it still take place. Each property listed this way is mandatory.
  need(ctx, readColour(s, "colour", colour), "colour", all);
  need(ctx, readColour(s, "ambient", ambient), "ambient", all);
  need(ctx, readFloat(s, "intensity", intensity), "intensity", all);
  need(ctx, readFloat(s, "specular_intensity", specularIntensity), "specular_intensity", all);
  need(ctx, readByte(s, "enable_lighting", enableLighting), "enable_lighting", all);
  need(ctx, readByte(s, "enable_shadowing", enableShadowing), "enable_shadowing", all);
  need(ctx, readByte(s, "enable_moving", enableMoving), "enable_moving", all);
  return all;
}

void KtKeyDirLightComponent::postParams(const KtMatrix4& world) {
  KtKeyDirLightParams p{};
  // A directional light takes only its orientation from the matrix; position and scale do not
  // reach the record.
  normalised(p.direction, axisColumn(world, 1), -1.0f);
  p.colour = colour;
  p.ambient = ambient;
  p.intensity = intensity;
  p.specularIntensity = specularIntensity;
  p.enableLighting = enableLighting;
  p.enableShadowing = enableShadowing;
  p.enableMoving = enableMoving;
  m_light->setDirectionalParams(&p, sizeof(p));
}

KtErrorCode KtKeyDirLightComponent::publishValues(KtPropertyStore& store, KtPropertyPath& path, uint32_t callback) {
  KtErrorCode code = publish(store, path, "colour", &colour, callback, 0);
  code = publish(store, path, "ambient", &ambient, callback, code);
  code = publish(store, path, "intensity", &intensity, callback, code);
  return publish(store, path, "specular_intensity", &specularIntensity, callback, code);
}

bool KtPointLightComponent::readProperties(KtComponentInitContext& ctx) {
  using namespace KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  bool all = true;
  need(ctx, readU64(s, "light_mesh_guid", m_lightMesh), "light_mesh_guid", all);
  need(ctx, readColour(s, "colour", colour), "colour", all);
  need(ctx, readFloat(s, "intensity", intensity), "intensity", all);
  need(ctx, readFloat(s, "attenuation_const", attenuation[0]), "attenuation_const", all);
  need(ctx, readFloat(s, "attenuation_linear", attenuation[1]), "attenuation_linear", all);
  need(ctx, readFloat(s, "attenuation_quadratic", attenuation[2]), "attenuation_quadratic", all);
  need(ctx, readByte(s, "enable_lighting", enableLighting), "enable_lighting", all);
  need(ctx, readByte(s, "enable_moving", enableMoving), "enable_moving", all);
  return all;
}

void KtPointLightComponent::postParams(const KtMatrix4& world) {
  KtPointLightParams p{};
  frame(world, p.position, p.down, p.across);
  p.colour = colour;
  // The attenuation properties are in hundredths: a value of 50 is sent as 0.5.
  for (int i = 0; i < 3; ++i) p.attenuation[i] = attenuation[i] / 100.0f;
  p.intensity = intensity;
  // The range is the length of the Y column, so an object scaled by 20 along Y has a range of 20.
  p.range = length(axisColumn(world, 1));
  p.enableLighting = enableLighting;
  p.enableMoving = enableMoving;
  m_light->setPointParams(&p, sizeof(p));
}

KtErrorCode KtPointLightComponent::publishValues(KtPropertyStore& store, KtPropertyPath& path, uint32_t callback) {
  KtErrorCode code = publish(store, path, "colour", &colour, callback, 0);
  code = publishAttenuation(*this, store, path, callback, code);
  code = publish(store, path, "enable_lighting", &enableLighting, callback, code);
  return publish(store, path, "enable_moving", &enableMoving, callback, code);
}

bool KtSpotLightComponent::readProperties(KtComponentInitContext& ctx) {
  using namespace KtRenderPropertyReader;
  const KtComponentPropertySources& s = ctx.sources;
  bool all = true;
  need(ctx, readColour(s, "colour", colour), "colour", all);
  need(ctx, readFloat(s, "intensity", intensity), "intensity", all);
  need(ctx, readFloat(s, "attenuation_const", attenuation[0]), "attenuation_const", all);
  need(ctx, readFloat(s, "attenuation_linear", attenuation[1]), "attenuation_linear", all);
  need(ctx, readFloat(s, "attenuation_quadrat", attenuation[2]), "attenuation_quadrat", all);
  need(ctx, readFloat(s, "cone_ratio", coneRatio), "cone_ratio", all);
  need(ctx, readByte(s, "enable_lighting", enableLighting), "enable_lighting", all);
  need(ctx, readByte(s, "enable_shadowing", enableShadowing), "enable_shadowing", all);
  need(ctx, readByte(s, "enable_moving", enableMoving), "enable_moving", all);
  need(ctx, readU64(s, "light_mesh_guid", m_lightMesh), "light_mesh_guid", all);
  return all;
}

void KtSpotLightComponent::postParams(const KtMatrix4& world) {
  KtSpotLightParams p{};
  frame(world, p.position, p.down, p.across);
  p.colour = colour;
  for (int i = 0; i < 3; ++i) p.attenuation[i] = attenuation[i] / 100.0f;
  const Vec3 origin = axisColumn(world, 3);
  // The cone is measured between two transformed points: one unit down the axis, and that point
  // moved one unit along X. Their angle seen from the origin runs from the axis to the cone's
  // edge. A scale of 1 in X and 2 in Y gives (0, -2, 0) and (1, -2, 0), so the cosine is 4 / (2 *
  // 2.236) = 0.894, about 26.6 degrees, and the range is 2.
  const Vec3 a = subtract(image(world, 0.0f, -1.0f, 0.0f), origin);
  const Vec3 b = subtract(image(world, 1.0f, -1.0f, 0.0f), origin);
  const float la = length(a);
  const float lb = length(b);
  // A vector of zero length has no direction, so the cosine falls back to 1 and the cone closes to
  // angle 0.
  const float cosine = la > 0.0f && lb > 0.0f ? (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb) : 1.0f;
  // Rounding can push the quotient just past 1, where acos would return NaN, hence the clamp.
  p.coneAngle = std::acos(cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine));
  // coneRatio is a fraction of the outer angle, which is in radians: 0.5 of 0.464 gives an inner
  // cone of 0.232.
  p.innerCone = p.coneAngle * coneRatio;
  p.intensity = intensity;
  p.range = la;
  p.enableLighting = enableLighting;
  p.enableShadowing = enableShadowing;
  p.enableMoving = enableMoving;
  m_light->setSpotParams(&p, sizeof(p));
}

KtErrorCode KtSpotLightComponent::publishValues(KtPropertyStore& store, KtPropertyPath& path, uint32_t callback) {
  KtErrorCode code = publish(store, path, "colour", &colour, callback, 0);
  code = publishAttenuation(*this, store, path, callback, code);
  code = publish(store, path, "cone_ratio", &coneRatio, callback, code);
  code = publish(store, path, "enable_lighting", &enableLighting, callback, code);
  code = publish(store, path, "enable_shadowing", &enableShadowing, callback, code);
  return publish(store, path, "enable_moving", &enableMoving, callback, code);
}

// The result is always true, so a projected light cannot fail initialise over a missing property.
bool KtProjLightComponent::readProperties(KtComponentInitContext& ctx) {
  using namespace KtRenderPropertyReader;
  // every property of the projected light is optional
  readU64(ctx.sources, "light_mesh_guid", m_lightMesh);
  readByte(ctx.sources, "enable_lighting", enableLighting);
  readByte(ctx.sources, "enable_moving", enableMoving);
  return true;
}

void KtProjLightComponent::postParams(const KtMatrix4& world) {
  KtProjLightParams p{};
  frame(world, p.position, p.down, p.across);
  // The lit volume hangs below the object, with its far face centred one unit down the local Y
  // axis. The distances from that centre to the points one unit along X and Z are half-widths,
  // while the distance back to the origin is the full depth.
  const Vec3 centre = image(world, 0.0f, -1.0f, 0.0f);
  const float across = length(subtract(image(world, -1.0f, -1.0f, 0.0f), centre));
  const float along = length(subtract(image(world, 0.0f, -1.0f, -1.0f), centre));
  p.depth = length(subtract(centre, axisColumn(world, 3)));
  // The order is X, Y, Z: scales of 2, 10 and 4 give 0.5, 0.1 and 0.25. A collapsed extent gives 0
  // instead of infinity.
  p.reciprocalExtents[0] = reciprocal(across);
  p.reciprocalExtents[1] = reciprocal(p.depth);
  p.reciprocalExtents[2] = reciprocal(along);
  p.enableLighting = enableLighting;
  p.enableMoving = enableMoving;
  m_light->setProjectedParams(&p, 70);
}

KtErrorCode KtProjLightComponent::publishValues(KtPropertyStore& store, KtPropertyPath& path, uint32_t callback) {
  const KtErrorCode code = publish(store, path, "enable_lighting", &enableLighting, callback, 0);
  return publish(store, path, "enable_moving", &enableMoving, callback, code);
}

template <class Light>
KtGameComponent* KtLightComponentFactory<Light>::createComponent() {
  return ktPoolNew<Light>(owner, owner, m_channel);
}

// The body of createComponent is visible only in this source file, so each light type has to be
// instantiated here; a new kind needs its own line or its factory will not link.
template class KtLightComponentFactory<KtKeyDirLightComponent>;
template class KtLightComponentFactory<KtPointLightComponent>;
template class KtLightComponentFactory<KtSpotLightComponent>;
template class KtLightComponentFactory<KtProjLightComponent>;
