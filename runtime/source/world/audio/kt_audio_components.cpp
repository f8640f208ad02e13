// The audio emitter and listener components and their factories.
#include "world/audio/kt_audio_components.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "world/audio/kt_sound_system.h"
#include "world/kt_component_init_context.h"
#include "world/events/kt_event_component.h"
#include "world/kt_game_object_definitions.h"

#include <cstring>

KT_DEFINE_TYPE(KtAudioEmitterComponent, "AudioEmitter", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtAudioListenerComponent, "AudioListener", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtAudioListenerCameraComponent, "AudioLstnrCam", &KtCameraBehaviourComponent::s_typeInfo);

namespace {
// One table for all emitters, as the event names are the same for each. registerFactories fills it
// before the factories can make an emitter.
uint32_t g_eventHashes[KtAudioEmitterComponent::kEventCount];
bool g_eventHashesReady = false;

// Numbers start at 1: index 0 gives "audio.event.01". That is 14 characters and a terminator, so
// the 16-byte buffer has room for a number of three digits at most.
void eventName(uint32_t index, char (&out)[16]) { (void)KtString::format(out, sizeof(out), "audio.event.%02u", index + 1); }

// The first 32-bit word of a property's value; false when no level holds it.
bool readWord(const KtComponentPropertySources& sources, const char* name, uint32_t& out) {
  // Copies four raw bytes without looking at the value's type, so the property has to hold at
  // least that many. On false, out keeps what the caller put there.
  const KtValue* value = sources.findProperty(KtShortName(name));
  if (value == nullptr || value->getConstData() == nullptr) return false;
  std::memcpy(&out, value->getConstData(), sizeof(out));
  return true;
}

// A factory whose components get the sound system.
template <class Component>
class AudioFactory : public KtGameComponentFactory {
public:
  // The sound system is only borrowed. The components keep the pointer and use it until destroy,
  // so it has to outlive the factory and what the factory made.
  explicit AudioFactory(KtSoundSystem* system) : KtGameComponentFactory(Component::s_typeInfo), m_system(system) {}
  KtGameComponent* createComponent() override {
    Component* component = ktPoolNew<Component>(owner);
    // Set here because initialise already calls the sound system through this pointer. With no
    // room the result is null.
    if (component != nullptr) component->soundSystem = m_system;
    return component;
  }

private:
  KtSoundSystem* m_system;
};

// Half a turn about Z: X and Y change sign.
KtMatrix4 flipAboutZ(const KtMatrix4& transform) {
  // Multiplied on the right, the turn acts in the object's own space: the first two axes are
  // negated, the third and the position stay. A point at (1, 2, 3) in that space is taken as (-1,
  // -2, 3).
  KtMatrix4 turn;
  turn.col[0] = {-1, 0, 0, 0};
  turn.col[1] = {0, -1, 0, 0};
  KtMatrix4 out;
  KtMatrix4::multiply(out, transform, turn);
  return out;
}
} // namespace

const uint32_t* KtAudioEmitterComponent::eventNameHashes() {
  if (!g_eventHashesReady) {
    for (uint32_t i = 0; i < kEventCount; ++i) {
      char name[16];
      eventName(i, name);
      g_eventHashes[i] = KtHash::djb2(name);
    }
    g_eventHashesReady = true;
  }
  return g_eventHashes;
}

// The cast yields the address of the interface part inside the component, which is what callers
// expect when they turn the void pointer back into a KtITransformListener.
void* KtAudioEmitterComponent::getInterface(const KtObjectTypeInfo* interfaceType) {
  return interfaceType == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

// The sound object is made last, so an object without an event component fails while there is
// nothing to take back.
KtErrorCode KtAudioEmitterComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  KT_FAIL_IF(events == nullptr, KtErr::kNotFound, "AudioEmitter %s: the object has no event component",
             ctx.name != nullptr ? ctx.name : "?");
  for (uint32_t i = 0; i < kEventCount; ++i) {
    char name[16];
    eventName(i, name);
    // Set before the read because readWord leaves its output alone when the property is absent.
    eventIds[i] = 0;
    (void)readWord(ctx.sources, name, eventIds[i]);  // an absent name leaves event 0
  }
  const KtSoundObjectOptions options;
  if (KtErrorCode code = soundSystem->createSoundObject(ctx.name, options, &soundObject))
    return KT_FAIL(code, "AudioEmitter %s: no sound object", ctx.name != nullptr ? ctx.name : "?");
  return 0;
}

// An error returns before the base class is torn down, so the component still has its sound object
// and its base state.
KtErrorCode KtAudioEmitterComponent::destroy(KtGameObjectDefinitions& defs) {
  if (soundObject != nullptr) {
    if (KtErrorCode code = soundSystem->destroySoundObject(&soundObject, 0))
      return KT_FAIL(code, "AudioEmitter: the sound object was not destroyed");
  }
  return KtGameComponent::destroy(defs);
}

// Without a sound object nothing is registered, which is why onEvent and onStopAll use it without
// a test. A failed registration does not stop the others; the last error is the one returned.
KtErrorCode KtAudioEmitterComponent::activate() {
  if (soundObject == nullptr) return 0;
  KtErrorCode result = 0;
  const uint32_t* hashes = eventNameHashes();
  for (uint32_t i = 0; i < kEventCount; ++i) {
    if (KtErrorCode code = events->addListener(hashes[i], KtEventComponent::Listener::fromMember(
                                                               this, &KtAudioEmitterComponent::onEvent)))
      result = code;
  }
  if (KtErrorCode code =
          events->addListener(kStopAllEvent, KtEventComponent::Listener::fromMember(this, &KtAudioEmitterComponent::onStopAll)))
    result = code;
  return result;
}

// All numbered events share this handler, so the hash is searched for again to find the index. The
// hash of "audio.event.03" is found at index 2 and posts eventIds[2], the id read from the
// property of the same name.
KtErrorCode KtAudioEmitterComponent::onEvent(uint32_t eventId, KtWorldObjectNode*) {
  const uint32_t* hashes = eventNameHashes();
  for (uint32_t i = 0; i < kEventCount; ++i) {
    if (hashes[i] != eventId) continue;
    // A name the template left out posts event 0, which the kit refuses: reported, nothing else.
    if (KtErrorCode code = soundObject->postEvent(eventIds[i], nullptr, nullptr, 0, false))
      return KT_FAIL(code, "AudioEmitter: event %u of audio.event.%02u not posted", eventIds[i], i + 1);
    return 0;
  }
  return 0;
}

KtErrorCode KtAudioEmitterComponent::onStopAll(uint32_t, KtWorldObjectNode*) {
  (void)soundObject->stopAll();  // kit result: nothing is left playing either way
  return 0;
}

void KtAudioEmitterComponent::onTransformChanged(const KtMatrix4& transform) {
  // Transforms arrive from outside, whether or not a sound object was made, so the test is needed
  // here.
  if (soundObject == nullptr) return;
  (void)soundObject->setTransform(transform);  // a refused move is reported by the next one
}

void* KtAudioListenerComponent::getInterface(const KtObjectTypeInfo* interfaceType) {
  return interfaceType == &KtITransformListener::s_typeInfo ? static_cast<KtITransformListener*>(this) : nullptr;
}

// A missing Listener does not end the method at once, so that a missing AltListener is reported in
// the same run. If both are missing, the code of the second report is returned.
KtErrorCode KtAudioListenerComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  KtErrorCode result = 0;
  const bool hasListener = readWord(ctx.sources, "Listener", listenerIndex);
  if (!hasListener) result = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("Listener"), nullptr);
  if (!readWord(ctx.sources, "AltListener", altListenerIndex))
    return ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("AltListener"), nullptr);
  // Reached without a Listener index too; the pointer is then not looked up and the first report's
  // code is returned.
  if (hasListener) {
    listener = soundSystem->getListener(listenerIndex);
    KT_FAIL_IF(listener == nullptr, KtErr::kMissingObject, "AudioListener: no kit listener %u", listenerIndex);
  }
  return result;
}

void KtAudioListenerComponent::onTransformChanged(const KtMatrix4& transform) {
  if (listener == nullptr) return;
  // Kit result: the next transform goes out all the same.
  (void)listener->setTransform(flipped ? flipAboutZ(transform) : transform);
}

// Parks the current listener far away before the pointer to it is replaced, then takes the
// alternative one, which gets its place with the next transform. If that one does not exist, the
// pointer is null and onTransformChanged does nothing.
void KtAudioListenerComponent::useAltListener() {
  altActive = 1;
  // Index 0 stands for no alternative: the current listener stays in use, although altActive is
  // already set.
  if (altListenerIndex == 0) return;
  if (listener != nullptr) {
    KtMatrix4 parked;
    parked.col[3] = {-1000.0f, -1000.0f, -1000.0f, 1.0f};
    (void)listener->setTransform(parked);  // kit result: the listener is left behind either way
  }
  listener = soundSystem->getListener(altListenerIndex);
  if (listener == nullptr) (void)KT_FAIL(KtErr::kMissingObject, "AudioListener: no kit listener %u", altListenerIndex);
}

// Needs an audio listener component on the same object and fails without one, as update has
// nowhere else to send the camera's position.
KtErrorCode KtAudioListenerCameraComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtCameraBehaviourComponent::initialise(ctx, assets)) return code;
  listenerComponent = KtGameObjectInstance::findComponent(parent, &KtAudioListenerComponent::s_typeInfo);
  KT_FAIL_IF(listenerComponent == nullptr, KtErr::kNotFound, "AudioLstnrCam %s: the object has no audio listener",
             ctx.name != nullptr ? ctx.name : "?");
  return 0;
}

// Sends the camera's matrix through the same interface the attachment hierarchy uses, so the
// listener's flip applies to it as well. The time step is not used.
KtErrorCode KtAudioListenerCameraComponent::update(double, KtCameraState& state) {
  if (listenerComponent == nullptr) return 0;
  auto* listener = static_cast<KtITransformListener*>(listenerComponent->getInterface(&KtITransformListener::s_typeInfo));
  if (listener != nullptr) listener->onTransformChanged(KtCameraMath::matrixOf(state.rotation, state.position));
  return 0;
}

// The array belongs to the caller, and its order is emitter, listener, camera listener. All three
// entries are written before the first registration, so after an error the array can go to
// unregisterFactories as it is.
KtErrorCode KtAudioComponents::registerFactories(KtGameObjectDefinitions& definitions, KtIAllocPool* owner,
                                                 KtSoundSystem* soundSystem, KtGameComponentFactory* factories[3]) {
  (void)KtAudioEmitterComponent::eventNameHashes();
  factories[0] = ktPoolNew<AudioFactory<KtAudioEmitterComponent>>(owner, soundSystem);
  factories[1] = ktPoolNew<AudioFactory<KtAudioListenerComponent>>(owner, soundSystem);
  // The camera component works through the listener component and needs no sound system, so a
  // plain factory will do.
  factories[2] = ktPoolNew<KtGameComponentFactoryOf<KtAudioListenerCameraComponent>>(owner);
  for (uint32_t i = 0; i < 3; ++i) {
    KT_FAIL_IF(factories[i] == nullptr, KtErr::kNoMemory, "AudioModule: no room for its component factories");
    if (KtErrorCode code = definitions.registerComponentFactory(factories[i], owner)) return code;
  }
  return 0;
}

// Copes with a partly filled or partly registered array. A factory leaves the definitions before
// it is deleted, so they are not left pointing at freed memory, and the entry is set to null so
// that a second call skips it.
void KtAudioComponents::unregisterFactories(KtGameObjectDefinitions& definitions, KtIAllocPool* owner,
                                            KtGameComponentFactory* factories[3]) {
  for (uint32_t i = 0; i < 3; ++i) {
    if (factories[i] == nullptr) continue;
    (void)definitions.unregisterComponentFactory(factories[i]);  // 2 only when it never made it onto the list
    ktPoolDelete(owner, factories[i]);
    factories[i] = nullptr;
  }
}
