// The single-clip and multi-clip animation components, their shared per-clip record and factories.
#include "logic/animation/kt_anim_components.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_ialloc_pool.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "logic/animation/kt_anim_assets.h"
#include "world/camera/kt_camera_behaviours.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_hierarchical_model_component.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_property_reader.h"
#include "world/events/kt_event_component.h"

#include <cstring>

// Plays animation clips on game objects: one component runs a single clip, the other holds several
// entries and can step through them. Both keep per-clip state in KtMultiAnimEntry, which joins the
// timeline, targets, bindings, output and text keys to one player. initialise reads the properties
// and builds the entries, activate connects them to the object's model and camera and adds a
// player to the module's list, and deactivate takes it out again. Time callbacks fire text keys
// and, with several clips, detect the end of an entry.
KT_DEFINE_TYPE(KtAnimComponent, "Anim", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtMultiAnimComponent, "Anim", &KtGameComponent::s_typeInfo);

namespace {
// Event ids are djb2 hashes of the event's name, the same hash fireTextEvents applies to text
// keys.
const uint32_t kPlay = KtHash::djb2("play");
const uint32_t kStop = KtHash::djb2("stop");
const uint32_t kResume = KtHash::djb2("resume");

template <class Component>
class AnimComponentFactory final : public KtGameComponentFactory {
public:
  AnimComponentFactory(KtAnimModule& module, const char* name) : KtGameComponentFactory(Component::s_typeInfo), m_module(module) {
    (void)KtString::copyBounded(typeName, name, sizeof(typeName));
  }
  KtGameComponent* createComponent() override { return ktPoolNew<Component>(owner, m_module); }

private:
  // Handed by reference to each component made here, so the module must outlive the factory and
  // its components.
  KtAnimModule& m_module;
};

AnimComponentFactory<KtAnimComponent>* g_animFactory = nullptr;
AnimComponentFactory<KtMultiAnimComponent>* g_multiFactory = nullptr;
// Remembered because both factories must go back to the pool they came from, and
// unregisterFactories is not given one.
KtIAllocPool* g_factoryPool = nullptr;

// Leaves out untouched when the property is absent, so callers set their default first. Negative
// numbers wrap: -1 reads as 4294967295.
bool readWord(const KtComponentPropertySources& sources, const char* name, uint32_t& out) {
  int32_t v = 0;
  if (!KtRenderPropertyReader::readInt(sources, name, v)) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool readBool(const KtComponentPropertySources& sources, const char* name, bool fallback) {
  uint8_t v = 0;
  return KtRenderPropertyReader::readByte(sources, name, v) ? v != 0 : fallback;
}

// The object's model (else multi-model) pose container, its camera behaviour and events.
struct Siblings {
  KtEventComponent* events = nullptr;
  KtIPoseContainer* model = nullptr;
  KtAnimatedCameraComponent* camera = nullptr;
  bool hierModel = false;
};

Siblings findSiblings(KtGameComponentHierarchy* parent) {
  Siblings s;
  s.events = static_cast<KtEventComponent*>(KtGameObjectInstance::findComponent(parent, &KtEventComponent::s_typeInfo));
  // The cast goes to the concrete component type first, which lets the assignment convert the
  // pointer properly to its pose container base. A multi-model is looked for only when there is no
  // plain model.
  if (auto* m = static_cast<KtModelComponent*>(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo)))
    s.model = m;
  else if (auto* mm = static_cast<KtMultiModelComponent*>(
               KtGameObjectInstance::findComponent(parent, &KtMultiModelComponent::s_typeInfo)))
    s.model = mm;
  s.camera = static_cast<KtAnimatedCameraComponent*>(
      KtGameObjectInstance::findComponent(parent, &KtAnimatedCameraComponent::s_typeInfo));
  s.hierModel = KtGameObjectInstance::findComponent(parent, &KtHierarchicalModelComponent::s_typeInfo) != nullptr;
  return s;
}

// The clip asset named by the property; null when absent or of another type.
KtDSTAsset* findClip(KtComponentAssetResolver& assets, uint64_t guid) {
  KtDSTAsset* asset = guid != 0 ? assets.findAsset(KtAssetGuid::fromU64(guid)) : nullptr;
  // This check is what makes the callers' casts to KtAnimClipAsset valid. No reference is taken
  // here; callers add their own.
  if (asset == nullptr || !KtObjectTypeInfo::isA(asset->getType(), &KtAnimClipAsset::s_typeInfo)) return nullptr;
  return asset;
}
} // namespace

KtMultiAnimEntry::KtMultiAnimEntry(KtIAllocPool* pool)
    : allocator(pool), player(pool), bindings(pool), targets(pool), poseTarget(pool) {}

KtMultiAnimEntry::~KtMultiAnimEntry() {
  // The player's adapter list holds addresses of this entry's own targets, so it is emptied before
  // they are destroyed.
  detach();
  if (m_outputBlock != nullptr) ktPoolFree(allocator, m_outputBlock);
  if (fired != nullptr) ktPoolFree(allocator, fired);
}

// Works on a single row, number 0. The names must be in before the bindings look up their slots,
// and the slot total sizes the output. The clip is kept by address and has to outlive the entry.
KtErrorCode KtMultiAnimEntry::build(const KtAnimClip& c, uint32_t maxFlags) {
  clip = &c;
  if (KtErrorCode code = targets.setRowCount(1)) return code;
  if (KtErrorCode code = targets.addClip(0, c)) return code;
  if (KtErrorCode code = bindings.build(c, targets)) return code;
  const uint32_t slots = targets.getSlotCount(0);
  player.timeline = &timeline;
  player.clip = &c;
  // outputs and flags that cannot be had leave the entry evaluating nothing
  const uint32_t valueBytes = (slots * 16 + 127) & ~127u;
  // One block holds 16 bytes per slot of values, rounded up to 128, then 4 bytes per slot of
  // weights. Ten slots need 160 bytes, rounded to 256, so the weights start at 256 and the block
  // is 296 bytes long.
  m_outputBlock = slots != 0 ? allocator->allocateAligned(valueBytes + slots * 4, 128) : nullptr;
  if (m_outputBlock != nullptr) {
    output.slotCount = slots;
    output.values = static_cast<float*>(m_outputBlock);
    output.weights = reinterpret_cast<float*>(static_cast<uint8_t*>(m_outputBlock) + valueBytes);
    std::memset(m_outputBlock, 0, valueBytes + slots * 4);
    player.bindings = &bindings;
    player.output = &output;
  } else if (slots != 0) {
    KtLog::outputArgs("ENGINE", "animation: no room for the output of %u slots\n", slots);
  }
  track = c.getTextTrack(0);
  const uint32_t keys = track != nullptr && track->getChannelCount() != 0 ? track->getChannel(0).keyCount : 0;
  // Only keys that have a flag can fire, so keys past maxFlags stay silent. Only channel 0 of the
  // first text track is used.
  firedCount = keys < maxFlags ? keys : maxFlags;
  if (firedCount != 0) {
    fired = static_cast<uint8_t*>(allocator->allocateAligned(firedCount, 4));
    if (fired == nullptr) firedCount = 0;
    clearFired();
  }
  return 0;
}

void KtMultiAnimEntry::attach(KtIPoseContainer* pose, bool camera, KtPropertyStore* store, const char* objectName) {
  // Detaching first lets attach be repeated without listing an adapter twice.
  detach();
  // A target joins the player only if its rebuild succeeded; the camera target must also have
  // found handles.
  if (pose != nullptr && poseTarget.rebuild(&targets, pose) == 0) (void)ktAnimAppend(player.adapters, &poseTarget);
  if (camera && cameraTarget.rebuild(&targets, store, objectName) == 0 && cameraTarget.hasHandles())
    (void)ktAnimAppend(player.adapters, &cameraTarget);
}

void KtMultiAnimEntry::detach() {
  // The list goes first so that it never refers to released targets. It also drops adapters that
  // others appended, such as the single-clip component's node target, whose release is left to
  // that component.
  player.adapters.clear();
  poseTarget.release();
  cameraTarget.release();
}

void KtMultiAnimEntry::clearFired() {
  if (fired != nullptr) std::memset(fired, 0, firedCount);
}

// Leaves the fired flags alone. Callers clear them, or the next fireTextEvents does when it sees
// time run backwards.
void KtMultiAnimEntry::restart() {
  timeline.setElapsed(0.0f);
  timeline.playing = true;
}

// Fires each key that lies before the clip time plus this step and has not yet fired in this pass.
void KtMultiAnimEntry::fireTextEvents(float dt, KtEventComponent* events, const char* objectName) {
  if (firedCount == 0 || !timeline.playing) return;
  const float x = timeline.clipTime + dt;
  // If the last call reached 1.9 and the clip is now at 0.1 with a step of 0.05, x is 0.15, below
  // 1.9, so the flags are reset.
  if (lastEventTime > x) clearFired();  // the clip wrapped: its keys fire again
  const KtAnimTextTrack::Channel& ch = track->getChannel(0);
  for (uint32_t k = 0; k < firedCount; ++k) {
    // The comparison is strict: a key exactly at x waits for a later call.
    if (fired[k] != 0 || !(ch.times[k] < x)) continue;
    fired[k] = 1;
    char name[256];
    // A negative index sends the key's text unchanged, while entry 2 turns "hit" into "a3hit" so
    // that listeners can tell the entries apart.
    if (entryIndex < 0)
      (void)KtString::copyBounded(name, ch.texts[k], sizeof(name));
    else
      (void)KtString::format(name, sizeof(name), "a%d%s", entryIndex + 1, ch.texts[k]);  // cut texts fire cut names
    // a looping clip's keys fire every pass: the first passes' in the plain log, all with --log-frames
    constexpr uint32_t kPlainKeys = 4;
    if (KtLog::frameTraces() || loggedKeys < kPlainKeys)
      KtLog::outputArgs("ENGINE", "animation %s: text key \"%s\" at %.3f%s\n", objectName, name, ch.times[k],
                        !KtLog::frameTraces() && loggedKeys + 1 == kPlainKeys ? " (further keys with --log-frames)" : "");
    ++loggedKeys;
    // Without a prefix the whole text is hashed, so cutting the copy in name does not change the
    // id.
    if (events != nullptr) events->fireOutputs(KtHash::djb2(entryIndex < 0 ? ch.texts[k] : name));
  }
  lastEventTime = x;
}

KtAnimComponent::KtAnimComponent(KtAnimModule& module)
    : m_module(module), m_entry(module.getPool()), m_nodeTarget(module.getPool()) {}

KtAnimComponent::~KtAnimComponent() {
  m_nodeTarget.release();
  // Gives back the reference taken in initialise; the pointer is null if no clip was found.
  if (m_clipAsset != nullptr) (void)m_clipAsset->release();  // the section queue destroys what reaches 0
}

KtErrorCode KtAnimComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtString::copyBounded(m_objectName, ctx.name != nullptr ? ctx.name : "", sizeof(m_objectName));
  uint64_t guid = 0;
  // A report that returns 0 lets loading go on with guid 0, which then fails below because it
  // names no clip.
  if (!KtRenderPropertyReader::readU64(ctx.sources, "guid", guid))
    if (KtErrorCode code = ctx.reportMissingProperty(KtErr::kBadNumber, KtShortName("guid"), nullptr)) return code;
  m_clipAsset = findClip(assets, guid);
  KT_FAIL_IF(m_clipAsset == nullptr, KtErr::kNotFound, "Anim %s: %016llx names no clip asset", m_objectName,
             static_cast<unsigned long long>(guid));
  // The entry keeps the address of the clip inside this asset, so the reference has to last as
  // long as the entry is in use.
  m_clipAsset->addRef();
  const KtAnimClip& clip = static_cast<KtAnimClipAsset*>(m_clipAsset)->clip;
  float min = 0.0f, max = 0.0f;
  clip.getTimeRange(min, max);
  KtAnimTimeline& t = m_entry.timeline;
  // A clip from 1 to 3 gets duration 2, length 2 and start 1. With loopCount 0 that runs one clip
  // second per second.
  t.setDuration(max - min);
  t.setClipLength(max - min);
  t.setClipStart(min);
  t.loopCount = 0;
  (void)readWord(ctx.sources, "loopCount", t.loopCount);  // absent: endless
  // The largest count sets no practical limit, so each key of the channel gets a flag.
  if (KtErrorCode code = m_entry.build(clip, 0xFFFFFFFFu)) return code;
  // Only records the wish; activate does the starting, once the targets are attached.
  m_playing = readBool(ctx.sources, "autoStart", true);
  const Siblings s = findSiblings(parent);
  m_events = s.events;
  m_model = s.model;
  m_camera = s.camera;
  m_hasHierModel = s.hierModel;
  return 0;
}

KtErrorCode KtAnimComponent::destroy(KtGameObjectDefinitions& defs) { return KtGameComponent::destroy(defs); }

KtErrorCode KtAnimComponent::activate() {
  // Time callbacks serve only the text keys here, so a clip without a text track does not ask for
  // them.
  if (m_entry.track != nullptr && m_module.addTimeListener(KtAnimModule::TimeListener::fromMember(this, &KtAnimComponent::onTime)) == 0)
    m_listening = true;
  // Must come before the node target is appended, because attach empties the adapter list.
  m_entry.attach(m_model, m_camera != nullptr, m_module.getPlayerList().getPropertyStore(), m_objectName);
  if (m_hasHierModel && m_nodeTarget.rebuild(&m_entry.targets, m_module.getPlayerList().getPropertyStore(), m_objectName) == 0)
    (void)ktAnimAppend(m_entry.player.adapters, &m_nodeTarget);
  if (m_playing) start();
  KtErrorCode last = 0;
  if (m_events != nullptr) {
    const uint32_t ids[4] = {kPlay, kStop, kSuspendEvent, kResume};
    // One failed listener does not stop the others from being added; the last failure is what gets
    // returned.
    for (uint32_t id : ids)
      if (KtErrorCode code = m_events->addListener(id, KtEventComponent::Listener::fromMember(this, &KtAnimComponent::onEvent)))
        last = code;
  }
  return last;
}

KtErrorCode KtAnimComponent::deactivate() {
  if (m_listening) (void)m_module.removeTimeListener(KtAnimModule::TimeListener::fromMember(this, &KtAnimComponent::onTime));
  m_listening = false;
  // The player leaves the list before its targets are released. m_playing is kept, so a component
  // that was playing starts again on the next activate.
  if (m_registered) (void)m_module.getPlayerList().remove(&m_entry.player);  // registered, so present
  m_registered = false;
  m_entry.detach();
  m_nodeTarget.release();
  return 0;
}

void KtAnimComponent::start() {
  if (m_registered) return;
  m_entry.clearFired();
  // When add fails, m_registered stays false and a later start tries again.
  if (m_module.getPlayerList().add(&m_entry.player) == 0) m_registered = true;
  m_playing = true;
}

void KtAnimComponent::stop() {
  if (!m_registered) return;
  m_entry.clearFired();
  (void)m_module.getPlayerList().remove(&m_entry.player);  // registered, so present
  m_registered = false;
  m_playing = false;
}

KtErrorCode KtAnimComponent::onEvent(uint32_t eventId, KtWorldObjectNode*) {
  if (eventId == kPlay) {
    // Rewinds even when the player is already listed, in which case start does nothing, so a play
    // event during playback begins the clip again.
    m_entry.restart();
    start();
  } else if (eventId == kStop) {
    stop();
  } else if (eventId == kSuspendEvent) {
    // Suspending only halts the timeline. The player stays in the list and resume goes on from the
    // same point, whereas stop removes it.
    m_entry.timeline.playing = false;
  } else if (eventId == kResume) {
    m_entry.timeline.playing = true;
  }
  return 0;
}

void KtAnimComponent::onTime(double dt) {
  if (m_registered) m_entry.fireTextEvents(static_cast<float>(dt), m_events, m_objectName);
}

KtMultiAnimComponent::~KtMultiAnimComponent() {
  // Each entry goes before its asset, since it points at the clip inside.
  for (uint32_t n = 0; n < kEntries; ++n) {
    if (m_entries[n] != nullptr) ktPoolDelete(m_module.getPool(), m_entries[n]);
    if (m_assets[n] != nullptr) (void)m_assets[n]->release();  // the section queue destroys what reaches 0
  }
}

KtErrorCode KtMultiAnimComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  (void)KtString::copyBounded(m_objectName, ctx.name != nullptr ? ctx.name : "", sizeof(m_objectName));
  for (uint32_t n = 0; n < kEntries; ++n) {
    char key[16];
    (void)KtString::format(key, sizeof(key), "guid%u", n);
    uint64_t guid = 0;
    // Gaps are allowed: a missing or zero guid leaves a null entry, which is why the other methods
    // test for null. A guid that names no clip asset fails the whole component.
    if (!KtRenderPropertyReader::readU64(ctx.sources, key, guid) || guid == 0) continue;
    KtDSTAsset* asset = findClip(assets, guid);
    KT_FAIL_IF(asset == nullptr, KtErr::kFailed, "MultiAnim %s: %s names no clip asset", m_objectName, key);
    asset->addRef();
    // Stored right after the reference is taken, so the destructor gives it back even if a later
    // step fails.
    m_assets[n] = asset;
    const KtAnimClip& clip = static_cast<KtAnimClipAsset*>(asset)->clip;
    float start = 0.0f, end = 0.0f, duration = 0.0f;
    (void)KtString::format(key, sizeof(key), "useExtents%u", n);
    if (readBool(ctx.sources, key, false)) {
      (void)KtString::format(key, sizeof(key), "startExtent%u", n);
      (void)KtRenderPropertyReader::readFloat(ctx.sources, key, start);  // absent: 0
      (void)KtString::format(key, sizeof(key), "endExtent%u", n);
      (void)KtRenderPropertyReader::readFloat(ctx.sources, key, end);
    } else {
      clip.getTimeRange(start, end);
    }
    (void)KtString::format(key, sizeof(key), "duration%u", n);
    // The duration can differ from the clip length. Extents 1 to 3 with duration 4 and one loop
    // run at 2 * 1 / 4 = 0.5 clip seconds per second; without a duration the same extents take 2
    // seconds.
    if (!KtRenderPropertyReader::readFloat(ctx.sources, key, duration) || duration == 0.0f) duration = end - start;
    auto* entry = ktPoolNew<KtMultiAnimEntry>(m_module.getPool(), m_module.getPool());
    KT_FAIL_IF(entry == nullptr, KtErr::kNoMemory, "MultiAnim %s: no room for entry %u", m_objectName, n);
    // Stored before build, so the destructor deletes the entry if build fails.
    m_entries[n] = entry;
    entry->entryIndex = static_cast<int32_t>(n);
    entry->timeline.setDuration(duration);
    entry->timeline.setClipLength(end - start);
    entry->timeline.setClipStart(start);
    entry->timeline.loopCount = 1;
    (void)KtString::format(key, sizeof(key), "loopCount%u", n);
    (void)readWord(ctx.sources, key, entry->timeline.loopCount);  // absent: once
    if (KtErrorCode code = entry->build(clip, kMaxFlags)) return code;
  }
  m_playing = readBool(ctx.sources, "autoStart", true);
  m_playInOrder = readBool(ctx.sources, "playInOrder", true);
  const Siblings s = findSiblings(parent);
  m_events = s.events;
  m_model = s.model;
  m_camera = s.camera;
  return 0;
}

KtErrorCode KtMultiAnimComponent::destroy(KtGameObjectDefinitions& defs) { return KtGameComponent::destroy(defs); }

KtErrorCode KtMultiAnimComponent::activate() {
  // Needed even without text keys, because onTime also notices when an entry has ended.
  if (m_module.addTimeListener(KtAnimModule::TimeListener::fromMember(this, &KtMultiAnimComponent::onTime)) == 0)
    m_listening = true;
  // All entries are attached up front, but only the current one's player is added to the list, so
  // switching entries needs no rebuild.
  for (KtMultiAnimEntry* e : m_entries)
    if (e != nullptr) e->attach(m_model, m_camera != nullptr, m_module.getPlayerList().getPropertyStore(), m_objectName);
  if (m_playing && m_entries[m_current] != nullptr && !m_registered) {
    m_entries[m_current]->clearFired();
    m_registered = m_module.getPlayerList().add(&m_entries[m_current]->player) == 0;
  }
  KtErrorCode last = 0;
  if (m_events != nullptr) {
    // Each entry has its own play event, numbered upwards from kPlayEvent; onPlayEvent subtracts
    // the base again to get the entry.
    for (uint32_t n = 0; n < kEntries; ++n)
      if (KtErrorCode code = m_events->addListener(
              kPlayEvent + n, KtEventComponent::Listener::fromMember(this, &KtMultiAnimComponent::onPlayEvent)))
        last = code;
    if (KtErrorCode code =
            m_events->addListener(kStop, KtEventComponent::Listener::fromMember(this, &KtMultiAnimComponent::onStopEvent)))
      last = code;
  }
  return last;
}

KtErrorCode KtMultiAnimComponent::deactivate() {
  if (m_listening)
    (void)m_module.removeTimeListener(KtAnimModule::TimeListener::fromMember(this, &KtMultiAnimComponent::onTime));
  m_listening = false;
  // Relies on m_current still naming the entry whose player was added, and runs before the targets
  // are detached.
  if (m_registered && m_entries[m_current] != nullptr) (void)m_module.getPlayerList().remove(&m_entries[m_current]->player);
  m_registered = false;
  for (KtMultiAnimEntry* e : m_entries)
    if (e != nullptr) e->detach();
  return 0;
}

void KtMultiAnimComponent::playCurrent() {
  KtMultiAnimEntry* e = m_entries[m_current];
  m_playing = true;
  if (e == nullptr) return;
  e->restart();
  e->clearFired();
  // An entry already in the list is only rewound, never added twice.
  if (!m_registered) m_registered = m_module.getPlayerList().add(&e->player) == 0;
}

void KtMultiAnimComponent::stop() {
  if (!m_playing) return;
  KtMultiAnimEntry* e = m_entries[m_current];
  if (e != nullptr) e->clearFired();
  if (m_registered && e != nullptr) (void)m_module.getPlayerList().remove(&e->player);  // registered, so present
  m_registered = false;
  m_playing = false;
}

void KtMultiAnimComponent::restartCurrent() {
  if (m_entries[m_current] != nullptr) m_entries[m_current]->restart();
}

void KtMultiAnimComponent::resetAll() {
  for (KtMultiAnimEntry* e : m_entries)
    if (e != nullptr) e->restart();
  m_current = 0;
}

void KtMultiAnimComponent::setLoopCount(uint32_t entry, uint32_t count) {
  if (entry < kEntries && m_entries[entry] != nullptr) m_entries[entry]->timeline.loopCount = count;
}

KtErrorCode KtMultiAnimComponent::onPlayEvent(uint32_t eventId, KtWorldObjectNode*) {
  // The subtraction is unsigned, so an id below kPlayEvent wraps to a huge number and, like one
  // past the last entry, selects entry 0.
  playEntry(eventId - kPlayEvent < kEntries ? eventId - kPlayEvent : 0);
  return 0;
}

void KtMultiAnimComponent::playEntry(uint32_t n) {
  // Must run before m_current changes, because stop removes the player of the current entry.
  stop();
  // An index out of range keeps the current entry, which then plays again.
  if (n < kEntries) m_current = n;
  // the event component carries no values here: the entry plays once
  setLoopCount(m_current, 1);
  if (m_entries[m_current] != nullptr) playCurrent();
}

KtErrorCode KtMultiAnimComponent::onStopEvent(uint32_t, KtWorldObjectNode*) {
  stop();
  // Rewinds the entry after its player has left the list, so it waits at its start.
  restartCurrent();
  return 0;
}

void KtMultiAnimComponent::onTime(double dt) {
  KtMultiAnimEntry* e = m_entries[m_current];
  if (e == nullptr || !m_playing) return;
  // Runs before the end check, so the last keys can fire ahead of the completion event.
  e->fireTextEvents(static_cast<float>(dt), m_events, m_objectName);
  const KtAnimTimeline& t = e->timeline;
  // A loopCount of 0 never completes. With one loop and duration 2 the entry ends once elapsed is
  // above 2, not at exactly 2.
  if (t.loopCount == 0 || !(t.elapsed > t.duration * static_cast<float>(t.loopCount))) return;
  // Saved before the completion event goes out, since a listener could start another entry and
  // change m_current.
  const uint32_t finished = m_current;
  if (m_events != nullptr) m_events->fireOutputs(kCompleteEvent + finished);
  stop();
  if (!m_playInOrder) return;
  // Skips gaps and wraps round: with only entries 0 and 2 filled, 0 is followed by 2 and then by 0
  // again. The last step comes back to the finished entry, so a lone entry repeats.
  for (uint32_t step = 1; step <= kEntries; ++step) {
    const uint32_t n = (finished + step) % kEntries;
    if (m_entries[n] == nullptr) continue;
    m_current = n;
    playCurrent();
    return;
  }
}

KtErrorCode KtAnimComponents::registerFactories(KtGameObjectDefinitions& defs, KtIAllocPool* pool, KtAnimModule& module) {
  // Lets a repeated call replace the old factories. It has to run before g_factoryPool changes, as
  // they belong to the earlier pool.
  unregisterFactories(defs);
  g_factoryPool = pool;
  g_animFactory = ktPoolNew<AnimComponentFactory<KtAnimComponent>>(pool, module, "Anim");
  g_multiFactory = ktPoolNew<AnimComponentFactory<KtMultiAnimComponent>>(pool, module, "MultiAnim");
  // Whatever was created stays in the globals on failure, here or in the registrations below,
  // until unregisterFactories removes it.
  KT_FAIL_IF(g_animFactory == nullptr || g_multiFactory == nullptr, KtErr::kNoMemory,
             "AnimModule: no room for the component factories");
  if (KtErrorCode code = defs.registerComponentFactory(g_animFactory, pool)) return code;
  return defs.registerComponentFactory(g_multiFactory, pool);
}

void KtAnimComponents::unregisterFactories(KtGameObjectDefinitions& defs) {
  if (g_animFactory != nullptr) {
    (void)defs.unregisterComponentFactory(g_animFactory);  // not registered is fine
    ktPoolDelete(g_factoryPool, g_animFactory);
  }
  if (g_multiFactory != nullptr) {
    (void)defs.unregisterComponentFactory(g_multiFactory);
    ktPoolDelete(g_factoryPool, g_multiFactory);
  }
  // With both pointers null, a second call does nothing.
  g_animFactory = nullptr;
  g_multiFactory = nullptr;
}
