// The game's sound-event player: posting and routing, the persistent-sound lists, the shared
// loops, the viewport and race-flow messages, and the call and posted-event logs.
#include "camera_audio/audio/audio_event_player.h"

#include "base/core/kt_log.h"
#include "base/math/kt_vector3.h"
#include "camera_audio/audio/audio_configuration.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "platform/host/kt_sound_kit.h"
#include "progression/entrants/entrant.h"
#include "world/audio/kt_sound_system.h"

#include <cmath>
#include <cstring>

namespace {
// Turns game sound ids and raw engine ids into engine events on sound objects, and remembers the
// loops among them. A post is logged, its loop is listed or forgotten by keepRecord, its target
// viewports are worked out, and postOn hands the id to the kit object. Shared loops go through a
// table instead, and refreshSharedLoops starts or stops them when their mask or the levels change.
// The lists let stopAll, resume, the viewport messages and the end of a race stop or repeat loops
// later. Posts have an effect only between activate and deactivate, and update must run regularly
// for resuming and shared loops.
AudioEventPlayer* g_player = nullptr;
constexpr int32_t N = AudioEventPlayer::kNone;

const char* callName(AudioEventPlayer::Call call) {
  static constexpr const char* kNames[] = {"create", "release", "post", "post_raw", "parameter", "switch"};
  // The names are indexed by the enum's value, so their order must follow Call.
  return kNames[static_cast<uint32_t>(call)];
}

// The payload of "VIEWPORTCHANGED": roster records, entrants when they are full ones.
struct ViewportChangedPayload {
  // The header has to stay the first member: the handler casts the message pointer to this struct
  // after checking its size.
  MessageRecord header;
  RaceEntrantSlot* entrant;
  RaceEntrantSlot* previous;
  uint32_t viewport;
};

// The post that stops a record (its stop ids as the played ids).
AudioPost stopPostOf(const SoundEventRecord& r, Entrant* entrant, int32_t checkLevel) {
  // The stop ids land in the two play slots and the stop slots stay empty. A game record with play
  // 10, stop 11, other play 12 and other stop 13 gives events {11, 409, 13, 409}. keepRecord takes
  // such a post for a stop, and forgets the loop when checkLevel is 1 but leaves it listed when it
  // is 0.
  AudioPost p;
  if (r.kind == 1) {
    p.raw[0] = r.stopId, p.raw[2] = r.otherStopId;
  } else {
    p.events[0] = static_cast<int32_t>(r.stopId), p.events[2] = static_cast<int32_t>(r.otherStopId);
  }
  p.category = r.category, p.level = r.level, p.otherLevel = r.otherLevel;
  p.entrant = entrant, p.shared = r.shared, p.object = r.object, p.checkLevel = checkLevel;
  return p;
}
} // namespace

AudioEventPlayer::AudioEventPlayer(KtSoundSystem* kit)
    : m_kit(kit), m_viewportDelegate(MessageDelegate::Callback::fromMember(this, &AudioEventPlayer::onViewportChanged)),
      m_raceFlowDelegate(MessageDelegate::Callback::fromMember(this, &AudioEventPlayer::onRaceFlowUninitialise)) {
  // The player constructed last becomes the current one; an earlier one keeps working but get no
  // longer returns it.
  g_player = this;
}

AudioEventPlayer::~AudioEventPlayer() {
  // Both steps destroy kit objects through m_kit, so the sound system has to outlive the player.
  deactivate();
  for (AudioSoundObject& object : m_objects)
    if (object.live) releaseSoundObject(&object);
  // Another player may have been made current meanwhile, and that one must stay.
  if (g_player == this) g_player = nullptr;
}

AudioEventPlayer* AudioEventPlayer::get() { return g_player; }

void AudioEventPlayer::setCurrent(AudioEventPlayer* player) { g_player = player; }

void AudioEventPlayer::setEventTable(const uint32_t* ids, uint32_t count) {
  // Unfilled entries are 0, which postOn, setParameter and setSwitch treat as nothing to send.
  for (uint32_t i = 0; i < kTableSize; ++i) m_table[i] = ids != nullptr && i < count ? ids[i] : 0;
}

uint32_t AudioEventPlayer::engineId(int32_t gameId) const {
  // The bound also rejects 409: it equals kSoundEvents, and m_table[409] is already the first
  // parameter's id.
  return gameId >= 0 && gameId < static_cast<int32_t>(kSoundEvents) ? m_table[gameId] : 0;
}

uint32_t AudioEventPlayer::idFromName(const char* name) { return KtSoundKit::getId(name); }

bool AudioEventPlayer::allowed(int32_t category, int32_t level) const {
  return m_configuration != nullptr && m_configuration->isAllowed(category, level);
}

// The lifecycle.

void AudioEventPlayer::activate() {
  // A second activation would overwrite the viewport objects and lose their kit pointers.
  if (m_enabled) return;
  for (uint32_t v = 0; v < kViewports; ++v) {
    AudioSoundObject& object = m_viewports[v];
    object = AudioSoundObject{};
    std::snprintf(object.name, sizeof(object.name), "Viewport_%u", v);
    object.live = true;
    if (m_kit != nullptr && m_kit->createSoundObject(object.name, KtSoundObjectOptions{}, &object.kit) != 0) object.kit = nullptr;
  }
  if (MessageSystem* bus = MessageSystem::get()) {
    // Without the subscriptions loops are not moved or stopped by the race flow: the player still plays.
    if (bus->subscribe("VIEWPORTCHANGED", &m_viewportDelegate) != 0) KtLog::warning("GAME", "Audio: cannot hear VIEWPORTCHANGED\n");
    if (bus->subscribe("RACE_FLOW_UNINITIALISE", &m_raceFlowDelegate) != 0)
      KtLog::warning("GAME", "Audio: cannot hear RACE_FLOW_UNINITIALISE\n");
  }
  m_enabled = true;
}

void AudioEventPlayer::deactivate() {
  if (!m_enabled) return;
  m_hasListener = false;
  for (AudioSoundObject& object : m_viewports) {
    // Listed records point at the viewport object, so they go before it is destroyed and reset.
    forgetObject(&object);
    if (m_kit != nullptr && object.kit != nullptr) (void)m_kit->destroySoundObject(&object.kit, 0);
    object = AudioSoundObject{};
  }
  if (MessageSystem* bus = MessageSystem::get()) {
    // A hash of 0 is taken as not subscribed; clearing both below keeps a later deactivate from
    // unsubscribing again.
    if (m_viewportDelegate.hash != 0) bus->unsubscribe(m_viewportDelegate.hash, &m_viewportDelegate);
    if (m_raceFlowDelegate.hash != 0) bus->unsubscribe(m_raceFlowDelegate.hash, &m_raceFlowDelegate);
  }
  m_viewportDelegate.hash = m_raceFlowDelegate.hash = 0;
  m_enabled = false;
}

void AudioEventPlayer::update() {
  if (!m_enabled) return;
  // The state goes from 2 (stopAll) to 1 (resume) to 0 here. While the banks are changing the
  // request stays pending and is tried again on the next update; without a busy flag it goes ahead
  // at once.
  if (m_resumeState == 1 && (m_banksBusy == nullptr || !*m_banksBusy)) {
    repostList(m_own, nullptr);
    for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) repostList(entrant->soundEvents, entrant);
    m_resumeState = 0;
  }
  refreshSharedLoops();
}

void AudioEventPlayer::repostList(SoundEventList& list, Entrant* entrant) {
  for (uint32_t i = 0; i < list.count(); ++i) {
    // A copy is taken because postEventFull passes through keepRecord, which works on this same
    // list.
    const SoundEventRecord r = *list.get(i);
    AudioPost p;
    uint32_t ids[4] = {r.playId, r.stopId, r.otherPlayId, r.otherStopId};
    for (uint32_t k = 0; k < 4; ++k) {
      if (r.kind == 1) p.raw[k] = ids[k];
      else p.events[k] = static_cast<int32_t>(ids[k]);
    }
    // checkLevel keeps its default of 1, so a loop is repeated only if the levels now in force
    // allow it.
    p.category = r.category, p.level = r.level, p.otherLevel = r.otherLevel;
    p.entrant = entrant, p.shared = r.shared, p.object = r.object;
    (void)postEventFull(p);  // equal records are not listed twice
  }
}

void AudioEventPlayer::stopAll() {
  if (!m_enabled) return;
  // The own loops are stopped through postOn directly, which leaves the list untouched so that
  // update can repeat it after resume.
  for (uint32_t i = 0; i < m_own.count(); ++i) {
    const SoundEventRecord& r = *m_own.get(i);
    (void)postOn(r.object != nullptr ? r.object : &m_viewports[0], r.kind == 1 ? r.stopId : engineId(static_cast<int32_t>(r.stopId)));
  }
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next())
    for (uint32_t i = 0; i < entrant->soundEvents.count(); ++i) (void)postEventFull(stopPostOf(*entrant->soundEvents.get(i), entrant, 0));
  // The entrants' stops above use checkLevel 0: they go out even for a category just turned off,
  // and their records stay listed.
  m_resumeState = 2;
  refreshSharedLoops();
}

void AudioEventPlayer::resume() {
  if (!m_enabled) return;
  // Nothing is repeated here; the next update with settled banks does it.
  m_resumeState = 1;
  refreshSharedLoops();
}

// Sound objects.

AudioSoundObject* AudioEventPlayer::createSoundObject(const char* name, int32_t option, uint32_t word0, uint32_t word1) {
  (void)option, (void)word0, (void)word1;
  for (AudioSoundObject& object : m_objects) {
    if (object.live) continue;
    object = AudioSoundObject{};
    // A name longer than 31 characters is cut to fit.
    std::snprintf(object.name, sizeof(object.name), "%s", name != nullptr ? name : "");
    object.live = true;
    // Without the kit's object the sounds are still recorded.
    if (m_kit != nullptr && m_kit->createSoundObject(object.name, KtSoundObjectOptions{}, &object.kit) != 0) object.kit = nullptr;
    record(Call::Create, nullptr, &object);
    // The object lives in the player's own array, so the pointer stays valid but names a different
    // sound once the slot is released and reused.
    return &object;
  }
  KtLog::warning("GAME", "Audio: no room for sound object \"%s\" (%u in use)\n", name != nullptr ? name : "", kObjects);
  return nullptr;
}

void AudioEventPlayer::releaseSoundObject(AudioSoundObject* object) {
  if (object == nullptr || !object->live) return;
  record(Call::Release, nullptr, object);
  // The records must go before the slot is free, or a loop of the old object would later be
  // stopped or repeated on the slot's next user.
  forgetObject(object);
  if (m_kit != nullptr && object->kit != nullptr) (void)m_kit->destroySoundObject(&object->kit, 0);
  object->kit = nullptr;
  // The name is left in place, so a log line written later in the frame can still print it unless
  // the slot has been taken again.
  object->live = false;
}

void AudioEventPlayer::forgetObject(const AudioSoundObject* object) {
  m_own.removeObject(object);
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) entrant->soundEvents.removeObject(object);
}

bool AudioEventPlayer::postOn(AudioSoundObject* object, uint32_t id) {
  // The callers lean on this: id 0 (event 409 or an empty table entry) and a null object return
  // false without a log entry, which makes their fallback to a viewport run.
  if (object == nullptr || id == 0) return false;
  // Without an engine object nothing can refuse: the event counts as accepted.
  const bool accepted = object->kit == nullptr || object->kit->postEvent(id, nullptr, nullptr, 0, false) == 0;
  // The counter keeps growing and only the index wraps, so entry 512 overwrites entry 0. Refused
  // events are kept too.
  Posted& p = m_posted[m_postedCount++ % kPostedKept];
  p = Posted{m_frame, object, id, accepted};
  return accepted;
}

// Posting.

int32_t AudioEventPlayer::postEvent(int32_t eventId, int32_t stopEventId, int32_t otherEventId, int32_t otherStopEventId,
                                    int32_t category, int32_t level, int32_t otherLevel, Entrant* entrant,
                                    const KtVector4* position, uint8_t shared, AudioSoundObject* object, int32_t checkLevel) {
  AudioPost p;
  p.events[0] = eventId, p.events[1] = stopEventId, p.events[2] = otherEventId, p.events[3] = otherStopEventId;
  p.category = category, p.level = level, p.otherLevel = otherLevel;
  p.entrant = entrant, p.position = position, p.shared = shared, p.object = object, p.checkLevel = checkLevel;
  // Recording comes before postEventFull, so a call on a disabled player still shows in the log.
  Record& r = record(Call::Post, entrant, object);
  std::memcpy(r.events, p.events, sizeof(r.events));
  r.routing[0] = category, r.routing[1] = level, r.routing[2] = otherLevel;
  r.flag = shared;
  return postEventFull(p);
}

int32_t AudioEventPlayer::postRawEvent(uint32_t rawEventId, uint32_t rawStopEventId, uint32_t rawOtherEventId,
                                       uint32_t rawOtherStopEventId, int32_t category, int32_t level, int32_t otherLevel,
                                       Entrant* entrant, const KtVector4* position, uint8_t shared, AudioSoundObject* object,
                                       int32_t checkLevel) {
  // The game ids keep their default of 409, which is how keepRecord recognises a raw post.
  AudioPost p;
  p.raw[0] = rawEventId, p.raw[1] = rawStopEventId, p.raw[2] = rawOtherEventId, p.raw[3] = rawOtherStopEventId;
  p.category = category, p.level = level, p.otherLevel = otherLevel;
  p.entrant = entrant, p.position = position, p.shared = shared, p.object = object, p.checkLevel = checkLevel;
  Record& r = record(Call::PostRaw, entrant, object);
  std::memcpy(r.raw, p.raw, sizeof(r.raw));
  r.routing[0] = category, r.routing[1] = level, r.routing[2] = otherLevel;
  r.flag = shared;
  return postEventFull(p);
}

void AudioEventPlayer::keepRecord(const AudioPost& p, SoundEventList& list) {
  // A post without a stop id of either kind is a one-shot or the stop of a listed loop; the two
  // are not told apart here, and the list is simply asked to remove a match.
  const bool noStop = p.events[1] == N && p.events[3] == N && p.raw[1] == 0 && p.raw[3] == 0;
  if (noStop) {
    // Posting a loop's stop event forgets the loop.
    if (p.checkLevel != 1) return;
    if (p.events[0] == N && p.events[2] == N) (void)list.remove(1, p.raw[0], p.raw[2], p.object);
    else (void)list.remove(0, static_cast<uint32_t>(p.events[0]), static_cast<uint32_t>(p.events[2]), p.object);
    return;
  }
  SoundEventRecord r;
  // Without a game stop id the stop must be a raw one, so the record is raw. A post of events {10,
  // 11, 409, 409} instead gives kind 0 with play 10 and stop 11.
  if (p.events[1] == N && p.events[3] == N) {
    r.kind = 1;
    r.playId = p.raw[0], r.stopId = p.raw[1], r.otherPlayId = p.raw[2], r.otherStopId = p.raw[3];
  } else {
    r.playId = static_cast<uint32_t>(p.events[0]), r.stopId = static_cast<uint32_t>(p.events[1]);
    r.otherPlayId = static_cast<uint32_t>(p.events[2]), r.otherStopId = static_cast<uint32_t>(p.events[3]);
  }
  r.category = p.category, r.level = p.level, r.otherLevel = p.otherLevel;
  r.shared = p.shared, r.object = p.object;
  (void)list.add(r);  // a full list drops the record; the event still posts
}

int32_t AudioEventPlayer::postEventFull(const AudioPost& p) {
  if (!m_enabled) return 0;
  // Listing comes before the level check and the routing, so a loop that is refused now can still
  // sound when its list is repeated. A disabled player lists nothing.
  keepRecord(p, p.entrant != nullptr ? p.entrant->soundEvents : m_own);
  // With neither entrant nor position there is nothing to route: the first id and level are used,
  // and the other variant plays no part.
  if (p.entrant == nullptr && p.position == nullptr) {
    const uint32_t id = idOf(p.events[0], p.raw[0]);
    if (p.checkLevel == 1 && !allowed(p.category, p.level)) return 0;
    return postOn(p.object != nullptr ? p.object : &m_viewports[0], id) ? 1 : 0;
  }
  uint32_t mask = 0;
  // An entrant's mask has one bit per viewport. A position gives 1 when viewport 0 is the nearest
  // and 0 otherwise, or when there is no router, and 0 selects the other variant in postRouted.
  if (p.entrant != nullptr) mask = p.entrant->viewportMask;
  else mask = m_router != nullptr && m_router->nearestViewport(*p.position) == 0 ? 1u : 0u;
  if (p.shared != 0) {
    if (p.raw[0] != 0 || p.raw[2] != 0) (void)sharedLoopRequest(1, p.raw[0], p.raw[1], p.category, p.level, mask);
    else (void)sharedLoopRequest(0, static_cast<uint32_t>(p.events[0]), static_cast<uint32_t>(p.events[1]), p.category, p.level, mask);
    // A shared loop is only requested here. refreshSharedLoops posts it later, so there is no
    // acceptance to report.
    return 0;
  }
  return postRouted(p, mask);
}

int32_t AudioEventPlayer::postRouted(const AudioPost& p, uint32_t mask) {
  // Mask 0 means that no viewport shows the source, so the other level and the other id are used,
  // and no sound goes out when that id is missing.
  const int32_t level = mask != 0 ? p.level : p.otherLevel;
  const uint32_t id = mask != 0 ? idOf(p.events[0], p.raw[0]) : idOf(p.events[2], p.raw[2]);
  if (p.checkLevel == 1 && !allowed(p.category, level)) return 0;
  if (id == 0) return 0;
  if (p.object != nullptr) return postOn(p.object, id) ? 1 : 0;
  // postOn stands before "|| any" in the loop so that an acceptance does not skip the remaining
  // viewports: mask 5 posts on viewports 0 and 2.
  bool any = false;
  for (uint32_t v = 0; v < kViewports; ++v)
    if ((mask >> v & 1u) != 0) any = postOn(&m_viewports[v], id) || any;
  if (any) return 1;
  // Reached with mask 0, which skips the loop entirely, or when the masked viewports all refused.
  return postOn(&m_viewports[0], id) ? 1 : 0;
}

int32_t AudioEventPlayer::sharedLoopRequest(uint8_t raw, uint32_t playId, uint32_t stopId, int32_t category, int32_t level,
                                            uint32_t mask, int32_t viewport) {
  return m_shared.request(raw, playId, stopId, category, level, mask, viewport);
}

void AudioEventPlayer::refreshSharedLoops() {
  // Brings each entry's active flag into line with its mask and the levels. The loop sounds once,
  // on viewport 0, however many viewports want it. Because update repeats this, turning a category
  // off stops its loops, and turning it on again restarts those still wanted. The flag keeps
  // repeated calls from posting twice.
  for (uint32_t i = 0; i < m_shared.count(); ++i) {
    SharedLoopEntry& e = *m_shared.get(i);
    const bool ok = allowed(e.category, e.level);
    if (e.active != 0 && (e.mask == 0 || !ok)) {
      (void)postOn(&m_viewports[0], e.raw != 0 ? e.stopId : engineId(static_cast<int32_t>(e.stopId)));
      e.active = 0;
    } else if (e.active == 0 && e.mask != 0 && ok) {
      (void)postOn(&m_viewports[0], e.raw != 0 ? e.playId : engineId(static_cast<int32_t>(e.playId)));
      e.active = 1;
    }
  }
}

// Parameters and switches.

void AudioEventPlayer::setParameter(int32_t index, float value, Entrant* entrant, AudioSoundObject* object) {
  Record& r = record(Call::Parameter, entrant, object);
  r.index = index;
  r.value = value;
  // The parameter ids follow the 409 events in the table, so index 3 reads m_table[412].
  const uint32_t id = index >= 0 && index < static_cast<int32_t>(kParameters) ? m_table[kParameterBase + index] : 0;
  if (!m_enabled || id == 0) return;
  auto set = [&](AudioSoundObject* o) {
    if (o->kit != nullptr) (void)o->kit->setParameter(id, value);
  };
  if (object != nullptr) return set(object);
  // Without an entrant the mask is 1, so the value goes to viewport 0.
  const uint32_t mask = entrant != nullptr ? entrant->viewportMask : 1u;
  for (uint32_t v = 0; v < kViewports; ++v)
    if ((mask >> v & 1u) != 0) set(&m_viewports[v]);
}

int32_t AudioEventPlayer::postUiCue(int32_t cue, int32_t stop, int32_t viewport) {
  constexpr int32_t kFrontEnd = 3;
  // A negative or unknown viewport leaves the target null, and postEventFull then uses viewport 0.
  AudioSoundObject* target = viewport >= 0 ? viewportObject(static_cast<uint32_t>(viewport)) : nullptr;
  return postEvent(cue, stop, kNone, kNone, kFrontEnd, 1, 1, nullptr, nullptr, 0, target, 1);
}

void AudioEventPlayer::setSwitch(int32_t group, uint32_t value, Entrant* entrant, AudioSoundObject* object) {
  Record& r = record(Call::Switch, entrant, object);
  r.index = group;
  r.word = value;
  // The switch ids start at 409 + 17 = 426, so group 2 reads m_table[428]. The value is passed to
  // the kit as it is, not looked up, and 0 counts as no value.
  const uint32_t id = group >= 0 && group < static_cast<int32_t>(kSwitchGroups) ? m_table[kSwitchBase + group] : 0;
  if (!m_enabled || id == 0 || value == 0) return;
  if (object != nullptr) {
    if (object->kit != nullptr) (void)object->kit->setSwitch(id, value);
    return;
  }
  if (entrant == nullptr) return;  // a switch needs its target
  for (uint32_t v = 0; v < kViewports; ++v)
    if ((entrant->viewportMask >> v & 1u) != 0 && m_viewports[v].kit != nullptr) (void)m_viewports[v].kit->setSwitch(id, value);
}

void AudioEventPlayer::moveSoundObject(AudioSoundObject* object, const KtVector4& position) {
  if (object == nullptr) return;
  // The position is kept even when there is no kit object to move.
  object->position = position;
  if (object->kit != nullptr) (void)object->kit->setPositionOnly(KtVector3{position.x, position.y, position.z});
}

float AudioEventPlayer::speedTowardListener(const KtVector4& position, const KtVector4& velocity) const {
  if (!m_hasListener) return 0.0f;
  const float dx = m_listener.x - position.x, dy = m_listener.y - position.y, dz = m_listener.z - position.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The negated test catches a NaN distance as well as 0, so the division below has a positive
  // divisor.
  if (!(d > 0.0f)) return 0.0f;
  // This is the dot product with the unit vector to the listener. With the listener at (10, 0, 0),
  // a source at the origin and velocity (5, 0, 0), it gives 50 / 10 = 5; a source moving away
  // gives a negative value.
  return (velocity.x * dx + velocity.y * dy + velocity.z * dz) / d;
}

// Messages.

void AudioEventPlayer::onViewportChanged(MessageRecord* message) {
  // The size is checked before the cast, since a shorter message would be read past its end.
  if (!m_enabled || message == nullptr || message->size < sizeof(ViewportChangedPayload)) return;
  const auto* payload = reinterpret_cast<const ViewportChangedPayload*>(message);
  // The number indexes m_viewports in both handlers below.
  if (payload->viewport >= kViewports) return;
  // The old entrant gives up the viewport before the new one takes it, so its stops are posted
  // ahead of the new starts. A roster record that is not a full entrant is skipped.
  if (Entrant* previous = payload->previous != nullptr ? payload->previous->asEntrant() : nullptr) loseViewport(*previous, payload->viewport);
  if (Entrant* entrant = payload->entrant != nullptr ? payload->entrant->asEntrant() : nullptr) gainViewport(*entrant, payload->viewport);
}

void AudioEventPlayer::loseViewport(Entrant& entrant, uint32_t viewport) {
  for (uint32_t i = 0; i < entrant.soundEvents.count(); ++i) {
    const SoundEventRecord& r = *entrant.soundEvents.get(i);
    // The empty stop id differs by kind: 0 for raw ids, 409 for game ids. Passing it makes the
    // request below a stop.
    const uint32_t none = r.kind == 1 ? 0u : static_cast<uint32_t>(N);
    if (r.shared != 0) {
      (void)sharedLoopRequest(r.kind, r.stopId, none, r.category, r.level, entrant.viewportMask, static_cast<int32_t>(viewport));
      continue;
    }
    const uint32_t stop = r.kind == 1 ? r.stopId : engineId(static_cast<int32_t>(r.stopId));
    // A record without its own object, or whose object refuses, is stopped on the viewport that
    // was lost.
    if (!postOn(r.object, stop)) (void)postOn(&m_viewports[viewport], stop);
    // A mask of 0 says that no viewport shows the entrant any longer, so its object changes over
    // to the other variant. A record without an object has no such variant to play, as postOn
    // ignores null.
    if (entrant.viewportMask == 0)
      (void)postOn(r.object, r.kind == 1 ? r.otherPlayId : engineId(static_cast<int32_t>(r.otherPlayId)));
  }
  refreshSharedLoops();
}

void AudioEventPlayer::gainViewport(Entrant& entrant, uint32_t viewport) {
  for (uint32_t i = 0; i < entrant.soundEvents.count(); ++i) {
    const SoundEventRecord& r = *entrant.soundEvents.get(i);
    if (r.shared != 0) {
      (void)sharedLoopRequest(r.kind, r.playId, r.stopId, r.category, r.level, entrant.viewportMask, static_cast<int32_t>(viewport));
      continue;
    }
    (void)postOn(r.object, r.kind == 1 ? r.otherStopId : engineId(static_cast<int32_t>(r.otherStopId)));
    // The reverse of loseViewport: the other variant has just been stopped on the object, and now
    // the main one starts there, or on the gained viewport when the object is missing or refuses.
    const uint32_t play = r.kind == 1 ? r.playId : engineId(static_cast<int32_t>(r.playId));
    if (!postOn(r.object, play)) (void)postOn(&m_viewports[viewport], play);
  }
  refreshSharedLoops();
}

void AudioEventPlayer::onRaceFlowUninitialise(MessageRecord* message) {
  (void)message;
  if (!m_enabled) return;
  while (m_own.count() != 0) {
    // Copied, because the record is removed from the list while its values are still in use.
    const SoundEventRecord r = *m_own.get(0);
    if (r.kind == 1) {
      // Raw records are taken off the list by hand, then stopped directly if their level is
      // allowed.
      m_own.removeAt(0);
      if (allowed(r.category, r.level)) (void)postOn(r.object != nullptr ? r.object : &m_viewports[0], r.stopId);
      continue;
    }
    // For game ids, the stop post with checkLevel 1 lets keepRecord remove the record. Comparing
    // the counts guarantees that each pass shortens the list, so the loop ends.
    const uint32_t before = m_own.count();
    (void)postEventFull(stopPostOf(r, nullptr, 1));
    if (m_own.count() == before) m_own.removeAt(0);  // a record its stop does not match still goes
  }
  for (EntrantIterator it = EntrantIterator::begin(); Entrant* entrant = it.get(); it.next()) {
    SoundEventList& list = entrant->soundEvents;
    while (list.count() != 0) {
      const uint32_t before = list.count();
      (void)postEventFull(stopPostOf(*list.get(0), entrant, 1));
      if (list.count() == before) list.removeAt(0);
    }
  }
  // Stops of shared loops have only changed the table so far; this posts them now instead of at
  // the next update.
  refreshSharedLoops();
}

// The logs.

AudioEventPlayer::Record& AudioEventPlayer::record(Call call, const Entrant* entrant, const AudioSoundObject* object) {
  // The slot is cleared before reuse, so fields that a call does not set hold their defaults. The
  // caller fills in the rest at once, since the reference is to a ring slot that comes round again
  // after 512 calls.
  Record& r = m_calls[m_callCount++ % kKept];
  r = Record{};
  r.call = call;
  r.entrant = entrant != nullptr ? entrant->id : 0;
  r.object = object;
  return r;
}

const AudioEventPlayer::Record* AudioEventPlayer::getCall(uint32_t i) const {
  // With 513 calls made, call 0 gives 513 - 0 > 512 and is gone, while call 1 is still there.
  return i < m_callCount && m_callCount - i <= kKept ? &m_calls[i % kKept] : nullptr;
}

const AudioEventPlayer::Posted* AudioEventPlayer::getPosted(uint32_t i) const {
  return i < m_postedCount && m_postedCount - i <= kPostedKept ? &m_posted[i % kPostedKept] : nullptr;
}

uint32_t AudioEventPlayer::liveObjects() const {
  uint32_t n = 0;
  // The four viewport objects are kept in their own array and are not counted.
  for (const AudioSoundObject& object : m_objects) n += object.live ? 1 : 0;
  return n;
}

namespace {
// JSON has no NaN or infinity: such a value goes out as null so the line still parses.
void writeSoundLogNumber(FILE* log, double value) {
  if (std::isfinite(value)) {
    std::fprintf(log, "%.4f", value);
  } else {
    std::fputs("null", log);
  }
}
} // namespace

void AudioEventPlayer::writeCall(const Record& r) const {
  std::fprintf(m_log, "{\"call\":\"%s\",\"object\":\"%s\",\"entrant\":%u", callName(r.call),
               r.object != nullptr ? r.object->name : "", r.entrant);
  switch (r.call) {
  case Call::Post:
    std::fprintf(m_log, ",\"events\":[%d,%d,%d,%d],\"routing\":[%d,%d,%d],\"flag\":%u", r.events[0], r.events[1], r.events[2],
                 r.events[3], r.routing[0], r.routing[1], r.routing[2], r.flag);
    break;
  case Call::PostRaw:
    std::fprintf(m_log, ",\"raw\":[%u,%u,%u,%u],\"routing\":[%d,%d,%d],\"flag\":%u", r.raw[0], r.raw[1], r.raw[2], r.raw[3],
                 r.routing[0], r.routing[1], r.routing[2], r.flag);
    break;
  case Call::Parameter:
    std::fprintf(m_log, ",\"index\":%d,\"value\":", r.index);
    writeSoundLogNumber(m_log, static_cast<double>(r.value));
    break;
  case Call::Switch: std::fprintf(m_log, ",\"group\":%d,\"value\":%u", r.index, r.word); break;
  // Create and release have nothing beyond the common fields.
  default: break;
  }
  std::fputc('}', m_log);
}

void AudioEventPlayer::writePosted(uint32_t first) const {
  for (uint32_t i = first; i < m_postedCount; ++i) {
    // The object needs no null check, because postOn logs nothing for a null one.
    const Posted& p = m_posted[i % kPostedKept];
    std::fprintf(m_log, "%s{\"frame\":%u,\"object\":\"%s\",\"id\":%u,\"accepted\":%u}", i != first ? "," : "", p.frame,
                 p.object->name, p.id, p.accepted ? 1u : 0u);
  }
}

void AudioEventPlayer::endFrame(float time) {
  if (m_log != nullptr) {
    // Entries beyond the rings' reach are gone: the line says how many.
    const uint32_t first = m_callCount - m_flushed > kKept ? m_callCount - kKept : m_flushed;
    const uint32_t firstPosted = m_postedCount - m_postedFlushed > kPostedKept ? m_postedCount - kPostedKept : m_postedFlushed;
    std::fprintf(m_log, "{\"frame\":%u,\"time\":", m_frame);
    writeSoundLogNumber(m_log, static_cast<double>(time));
    // The one number adds the calls and the posted events that were overwritten.
    std::fprintf(m_log, ",\"lost\":%u,\"calls\":[", first - m_flushed + firstPosted - m_postedFlushed);
    for (uint32_t i = first; i < m_callCount; ++i) {
      if (i != first) std::fputc(',', m_log);
      writeCall(m_calls[i % kKept]);
    }
    std::fputs("],\"posted\":[", m_log);
    writePosted(firstPosted);
    std::fputs("]}\n", m_log);
  }
  // The marks move on without a log too, so each frame's entries are accounted for once.
  m_flushed = m_callCount;
  m_postedFlushed = m_postedCount;
  ++m_frame;
}
