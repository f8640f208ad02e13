/*
 * Runs two kinds of track scenery: crowd billboards that swipe between texture frames, and clouds
 * whose size and tint blend between a dry and a wet look. Crowd events are handed on to the crowd
 * system, while playAnimation stores a request in next and update moves it into current once the
 * delay is over and the running animation allows it. Each crowd update sends the state to the
 * model first and advances the timer afterwards. Clouds take their base transform on activation,
 * so activate has to run before update scales it.
 */
#include "track/environment/scenery_components.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_package.h"
#include "track/environment/crowd_system.h"
#include "game_stand_in_systems.h"
#include "gamevalues/game_value_database.h"
#include "logic/animation/kt_anim_components.h"
#include "track/environment/environment_system.h"
#include "track/environment/rendering_values.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"
#include "world/events/kt_event_component.h"
#include "world/events/kt_world_object_node.h"
#include "world/kt_component_init_context.h"
#include "world/kt_world_object_component.h"

#include <cmath>
#include <cstring>

KT_DEFINE_TYPE(CrowdComponent, "CrowdComponent", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(CloudComponent, "CloudComponent", &KtGameComponent::s_typeInfo);

namespace {

// Weight of the direction's x part in playAnimation. It enters both the divisor of q and the swipe
// offset, so the two change together.
constexpr float kSwipeSlant = 0.132f;

// Copies the property's raw bytes, so the property has to hold a float. On a missing property or
// one without data it returns false and leaves out untouched, which keeps the member's default.
bool readFloat(const KtComponentPropertySources& sources, const char* name, float& out) {
  const KtValue* value = sources.findProperty(KtShortName(name));
  if (value == nullptr || value->getConstData() == nullptr) return false;
  std::memcpy(&out, value->getConstData(), sizeof(out));
  return true;
}

template <class T>
T* sibling(const KtGameComponent& component) {
  return component.parent != nullptr ? static_cast<T*>(KtGameObjectInstance::findComponent(component.parent, &T::s_typeInfo))
                                     : nullptr;
}

} // namespace

KtErrorCode CrowdComponent::activate() {
  // A refused place on the list does not stop activation; the component still listens for its
  // event.
  if (environment != nullptr) (void)environment->addCrowd(this);
  if (events == nullptr) events = sibling<KtEventComponent>(*this);
  if (events != nullptr)
    return events->addListener(kCrowdEventHash, KtEventComponent::Listener::fromMember(this, &CrowdComponent::onCrowdEvent));
  return 0;
}

KtErrorCode CrowdComponent::onCrowdEvent(uint32_t, KtWorldObjectNode* sender) {
  int32_t message = 59;
  const KtValuePackageSection values = sender != nullptr ? sender->getSetup().getValues() : KtValuePackageSection{};
  uint32_t handle = 0;
  // The value is fetched only when the lookup succeeds, the kPresent bit is clear and the handle's
  // top byte is non-zero. Otherwise the default message stands.
  if (values.section != nullptr && KtValuePackage::findHandleByName(values, KtShortName("MessageType"), handle) == 0 &&
      (handle & KtValuePackage::kPresent) == 0 && handle >> 24 != 0) {
    // Copied into a local first, so a failed copy cannot disturb the default in message.
    int32_t value = 0;
    if (values.package->copyValue(handle, &value, sizeof(value)) == 0) message = value;
  }
  if (crowds != nullptr) crowds->triggerMessage(this, message);
  return 0;
}

KtErrorCode CrowdComponent::deactivate() {
  if (environment != nullptr) environment->removeCrowd(this);
  return 0;
}

KtErrorCode CrowdComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // A missing delay is remembered rather than returned at once, so the model lookup and reset
  // below still run. When both are missing, the result of the second report is returned.
  KtErrorCode result = 0;
  model = sibling<KtModelComponent>(*this);
  if (!readFloat(ctx.sources, "MinDelay", minDelay))
    result = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("MinDelay"), nullptr);
  if (!readFloat(ctx.sources, "MaxDelay", maxDelay))
    result = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("MaxDelay"), nullptr);
  // Failed lookups are ignored here because update tests each parameter with isValid before it
  // writes.
  if (model != nullptr) {
    (void)model->findShaderParameter(textureFrames, 0, "m_textureFrames");
    (void)model->findShaderParameter(animationDef, 0, "m_animationDef");
  }
  reset();
  return result;
}

// Stops both animations and drops a waiting one. The delay and idleTime keep their values, so a
// component that was occupied stays so until update has counted them down.
void CrowdComponent::reset() {
  current.playing = current.looping = false;
  next.playing = next.looping = false;
  pending = false;
  current.currentFrame = 0;
  current.timer = 0.0f;
}

void CrowdComponent::playAnimation(const CrowdPlayRequest& r, int32_t mode) {
  // A kWhenIdle request is dropped, not queued, while an earlier request still occupies the
  // component.
  if (mode == kWhenIdle && idleTime > 0.0f) return;
  idleTime = r.occupyingTime;
  next.firstFrame = r.from;
  next.lastFrame = r.to;
  next.looping = r.repeatable;
  next.playing = true;
  next.timer = 0.0f;
  next.holdTime = r.holdTime;
  next.noiseScale = r.noiseScale;
  next.extraHoldTime = r.extraHoldTime;
  next.frameDuration = r.frameDuration;
  next.swipeDuration = r.swipeDuration;
  next.startDelay = r.delay;
  // Normalises x, y and z and leaves w as given. A zero vector yields a zero direction instead of
  // a division by zero.
  const float length = std::sqrt(r.vector.x * r.vector.x + r.vector.y * r.vector.y + r.vector.z * r.vector.z);
  const float nx = length > 0.0f ? r.vector.x / length : 0.0f;
  const float ny = length > 0.0f ? r.vector.y / length : 0.0f;
  const float nz = length > 0.0f ? r.vector.z / length : 0.0f;
  // Scales the direction by frame time over swipe time, corrected for the slant. For vector (2, 0,
  // 0), frameDuration 1 and swipeDuration 2, nx is 1, the divisor is 1.264 * 2 = 2.528, q is about
  // 0.396 and swipeOffset about -0.052.
  const float q = r.frameDuration / ((1.0f + 2.0f * kSwipeSlant * nx) * r.swipeDuration);
  next.animationVector = {nx * q, ny * q, nz * q, r.vector.w};
  next.swipeOffset = -kSwipeSlant * nx * q;
  pending = true;
  // The random part spreads out components that receive the same request, so they need not start
  // together.
  delay = r.delay + (random != nullptr ? random : &Utils::randomFloat)(minDelay, maxDelay);
  // With no delay left, the running animation loses its hold time and reaches its next frame step
  // sooner, where update can adopt the new one.
  if (delay <= 0.0f) current.holdTime = 0.0f;
  // Has to come last, as adoptPending copies the whole of next. The delay set above remains and
  // then only postpones the idle countdown in update.
  if (mode == kAtOnce) adoptPending();
}

void CrowdComponent::adoptPending() {
  // Saved because the assignment overwrites it, and the swipe must start from the frame on show.
  // With frame 7 showing and a new range of 2 to 5, currentFrame stays 7 and nextFrame becomes 2.
  const uint32_t frame = current.currentFrame;
  current = next;
  current.currentFrame = frame;
  current.nextFrame = current.firstFrame;
  pending = false;
}

void CrowdComponent::update(float dt) {
  // Holds a stopped animation far below its hold time, so the step below is not reached and the
  // swipe progress sent to the shader stays well under zero.
  if (!current.playing) current.timer = -100.0f;
  if (model != nullptr && textureFrames.isValid()) {
    const float frames[4] = {float(current.currentFrame), float(current.nextFrame), current.noiseScale,
                             current.swipeOffset + current.timer / current.swipeDuration};
    model->setShaderParameter(textureFrames, frames, 1);
  }
  if (model != nullptr && animationDef.isValid()) model->setShaderParameter(animationDef, &current.animationVector.x, 1);
  current.timer += dt;
  // One frame step. For a range of 4 to 6 the pair (current, next) runs (4, 5), (5, 6) and then
  // (6, 7), where 7 is past the end: a looping animation turns it into (6, 4), any other stops on
  // (6, 6).
  if (current.timer > current.holdTime + current.extraHoldTime) {
    current.timer = 0.0f;
    current.currentFrame = current.nextFrame;
    current.nextFrame = current.currentFrame + 1;
    // Adopting at the step lets a running animation change over on a frame boundary. It precedes
    // the range check so that the check uses the new animation's lastFrame.
    if (pending && delay <= 0.0f) adoptPending();
    if (current.nextFrame > current.lastFrame) {
      if (current.looping) {
        current.nextFrame = current.firstFrame;
      } else {
        current.nextFrame = current.lastFrame;
        current.timer = 0.0f;
        current.playing = false;
      }
    }
  }
  // While the delay runs, neither the idle time nor the changeover below makes progress.
  if (delay > 0.0f) {
    delay -= dt;
    return;
  }
  // Shortens the running animation's wait to its extraHoldTime, so the waiting one gets its turn
  // at the next step.
  if (pending) current.holdTime = 0.0f;
  // A stopped animation has no further step to wait for, so the waiting one is adopted directly.
  // With nothing waiting, the idle time runs out first, and then the crowd system is told on every
  // update that the component is free.
  if (!pending || current.playing) {
    if (idleTime > 0.0f) idleTime -= dt;
    else if (!current.playing && !current.looping && crowds != nullptr) crowds->onComponentFree(this);
  } else {
    adoptPending();
  }
}

// Stores only the entries; their values are read each time CloudLook::at runs.
void CloudWeatherSettings::read() {
  dryScale = GameValueDatabase::findValue("clouds.wetweather.dry scale");
  wetScale = GameValueDatabase::findValue("clouds.wetweather.wet scale");
  wetDryCurve = GameValueDatabase::findValue("clouds.wetweather.wetdryxfrm");
  wetColour = GameValueDatabase::findValue("clouds.wetweather.wetcolour");
  dryColour = GameValueDatabase::findValue("clouds.wetweather.drycolour");
}

CloudLook CloudLook::at(const CloudWeatherSettings& s, float wet) {
  // The curve turns wet into the weight of the wet look, and the dry look gets the rest. With a
  // weight of 0.25, a wet scale of 2 and a dry scale of 1, the scale is 0.25 * 2 + 0.75 * 1 =
  // 1.25.
  const float a = EnvironmentValue::curve(s.wetDryCurve, wet);
  const float b = 1.0f - a;
  const KtVector4 w = EnvironmentValue::colour(s.wetColour);
  const KtVector4 d = EnvironmentValue::colour(s.dryColour);
  return {a * EnvironmentValue::number(s.wetScale) + b * EnvironmentValue::number(s.dryScale),
          {a * w.x + b * d.x, a * w.y + b * d.y, a * w.z + b * d.z, a * w.w + b * d.w}};
}

CloudComponent::CloudComponent(EnvironmentSystem* environment) : environment(environment) {
  if (environment != nullptr) (void)environment->addCloud(this);
}

CloudComponent::~CloudComponent() {
  if (environment != nullptr) environment->removeCloud(this);
}

KtErrorCode CloudComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Matches anywhere in the name and is case-sensitive: "SkyVista_02" counts, "skyvista" does not,
  // nor does an object without a name.
  isVista = ctx.name != nullptr && std::strstr(ctx.name, "Vista") != nullptr;
  anim = sibling<KtAnimComponent>(*this);
  model = sibling<KtModelComponent>(*this);
  if (model != nullptr) (void)model->findShaderParameter(wetCloudTint, 0, "m_wetCloudTint");
  return 0;
}

KtErrorCode CloudComponent::activate() {
  if (auto* object = dynamic_cast<KtWorldObjectComponent*>(parent)) baseTransform = object->transform;
  return 0;
}

void CloudComponent::update(const CloudWeatherSettings& settings, float wet) {
  const CloudLook look = CloudLook::at(settings, wet);
  auto* object = dynamic_cast<KtWorldObjectComponent*>(parent);
  if (!isVista && object != nullptr) {
    // Starts from the base every time, so scales do not build up: two updates at 1.2 give 1.2, not
    // 1.44. It also replaces whatever transform the object has gained since activation.
    KtMatrix4 scaled = baseTransform;
    // Only the first three columns are scaled; the fourth keeps its base value, so the cloud grows
    // in place.
    for (uint32_t c = 0; c < 3; ++c) {
      scaled.col[c].x *= look.scale;
      scaled.col[c].y *= look.scale;
      scaled.col[c].z *= look.scale;
    }
    object->transform = scaled;
    object->notifyListeners();
  }
  // Vista clouds are tinted too; only the scaling leaves them out.
  if (model != nullptr && wetCloudTint.isValid()) model->setShaderParameter(wetCloudTint, &look.tint.x, 1);
}

void CloudComponent::restartTransition() {
  if (anim == nullptr) return;
  (void)anim->onEvent(KtHash::djb2("stop"), nullptr);
  (void)anim->onEvent(KtHash::djb2("play"), nullptr);  // play rewinds the clip
}

CloudComponentFactory::CloudComponentFactory(EnvironmentSystem* environment)
    : KtGameComponentFactory(CloudComponent::s_typeInfo), environment(environment) {}

// The environment passed here puts the cloud on its list during construction.
KtGameComponent* CloudComponentFactory::createComponent() { return ktPoolNew<CloudComponent>(owner, environment); }

CrowdComponentFactory::CrowdComponentFactory(CrowdSystem* crowds, EnvironmentSystem* environment)
    : KtGameComponentFactory(CrowdComponent::s_typeInfo), crowds(crowds), environment(environment) {}

// Unlike a cloud, the new crowd component joins the environment's list only when it is activated.
KtGameComponent* CrowdComponentFactory::createComponent() { return ktPoolNew<CrowdComponent>(owner, crowds, environment); }
