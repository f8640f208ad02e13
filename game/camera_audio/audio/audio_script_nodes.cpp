// The audio nodes of race scripts.
#include "camera_audio/audio/audio_script_nodes.h"

#include "camera_audio/audio/audio_game_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "camera_audio/audio/audio_game_view.h"
#include "framework/kart_view.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/race_flow_requests.h"
#include "progression/entrants/entrant.h"
#include "world/kt_component_init_context.h"

#include <cstring>

namespace {
// The function-local static gives registering and unregistering the same factory address.
KtEventNodeFactoryOf<AudioSplitScreenNodeComponent>& splitScreenFactory() {
  static KtEventNodeFactoryOf<AudioSplitScreenNodeComponent> f("AudioSplitscreenNode");
  return f;
}

// Sequencers are made for the audio system of the latest registration.
class SequencerFactory : public KtEventNodeFactory {
public:
  SequencerFactory() : KtEventNodeFactory("AudioSequencerNode") {}
  KtEventNode* createNode(KtEventSignalContext*) override { return ktPoolNew<AudioSequencerNode>(createArg, audio); }
  // Null until the first registration; a node made with null takes no sequencer place.
  AudioGameSystem* audio = nullptr;
};

SequencerFactory& sequencerFactory() {
  static SequencerFactory f;
  return f;
}

KtEventNodeFactoryOf<AudioEventNode>& eventNodeFactory() {
  static KtEventNodeFactoryOf<AudioEventNode> f("AudioGameNode");
  return f;
}

bool isLocal(const Entrant* e) { return e != nullptr && e->player != nullptr && e->player->isLocal(); }

// The kart whose object key is the id's, null without one.
const Kart* kartOf(const KtWorldObjectId* id) {
  // A missing or zero id names no kart, so it is answered before any key is compared.
  if (id == nullptr || id->isZero()) return nullptr;
  for (int32_t i = 0; const Kart* kart = KartView::at(i); ++i)
    if (std::memcmp(KartView::get()->objectKeyOf(*kart), id->bytes, sizeof(id->bytes)) == 0) return kart;
  return nullptr;
}
} // namespace

KtErrorCode AudioEventNode::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_raceState = setup.findData<uint8_t>(kRaceStateFlag);
  m_raceMode = setup.findData<int32_t>(kRaceModeValue);
  m_localKart = setup.findData<uint8_t>(kLocalKartFlag);
  m_object = setup.findData<const KtWorldObjectId>(kObjectId);
  // Stored in the order of the Output enum, because fireOnce and the mode query index this array
  // with its values.
  for (uint32_t i = 0; i < kOutputs; ++i) m_outputs[i] = setup.findOutputId(kOutputHashes[i]);
  (void)setup.bindInput(kRaceStateQuery, KtEventInputHandler::fromMember(this, &AudioEventNode::onRaceStateQuery));
  (void)setup.bindInput(kRaceModeQuery, KtEventInputHandler::fromMember(this, &AudioEventNode::onRaceModeQuery));
  (void)setup.bindInput(kKartIsLocalQuery, KtEventInputHandler::fromMember(this, &AudioEventNode::onKartIsLocalQuery));
  registerWithSystem();
  return 0;
}

void AudioEventNode::fireOnce(Output output) {
  // The mark is set before the port is checked, so an output without a port is spent as well and
  // fired() reports it. Nothing clears the marks: an output fires at most once in the node's life
  // through this path.
  if (m_fired[output]) return;
  m_fired[output] = true;
  if (m_context != nullptr && m_outputs[output] >= 0) (void)m_context->fireOutput(m_outputs[output]);
}

// The local player's entrant furthest along the race.
const Entrant* AudioEventNode::leadingLocal() {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant* e = it.get();
    if (!isLocal(e)) continue;
    m_localsSeen = true;
    // The leader is kept between calls and replaced only by a strictly greater distance. With the
    // holder at 500, another local entrant at 500 changes nothing, while one at 501 takes over.
    if (m_leader == nullptr || e->score.distance > m_leader->score.distance) m_leader = e;
  }
  return m_leader;
}

void AudioEventNode::update() {
  const PlayersSystem* players = PlayersSystem::get();
  AudioGameSystem* audio = AudioGameSystem::get();
  const AudioGameView* view = audio != nullptr ? audio->view() : nullptr;
  if (players != nullptr && players->getPlayerCount() > 0) {
    // Read before leadingLocal(), which sets m_localsSeen. The pair is false then true only in the
    // update that first meets a local entrant, and the split-screen player count is tested in that
    // update alone.
    const bool seenBefore = m_localsSeen;
    const Entrant* leader = leadingLocal();
    // Only the leader's lap counts; another local player on the final lap does not fire this.
    if (leader != nullptr && leader->score.finalLap != 0) fireOnce(kFinalLap);
    if (!seenBefore && m_localsSeen && players->getPlayerCount() > 1) fireOnce(kSplitScreen);
    if (view != nullptr && view->raceFlowState() == 4) fireOnce(kRaceRunning);
    if (view != nullptr && view->raceFlowState() == 5) fireOnce(kRaceFinished);
  }
  // Outside the player check, so this can fire before there are any players.
  if (audio != nullptr && audio->music() != nullptr) fireOnce(kUnloading);
  if (m_context != nullptr) (void)m_context->propagate();
}

void AudioEventNode::onRaceStateQuery(KtEventSignalContext*, uint32_t) {
  AudioGameSystem* audio = AudioGameSystem::get();
  const AudioGameView* view = audio != nullptr ? audio->view() : nullptr;
  // Without a view the state is unknown, so the script's flag keeps its last value.
  if (m_raceState == nullptr || view == nullptr) return;
  // Running is 1, not yet started 0; other states leave the flag as it was.
  if (view->raceFlowState() == 4) *m_raceState = 1;
  else if (view->raceFlowState() < 4) *m_raceState = 0;
}

void AudioEventNode::onRaceModeQuery(KtEventSignalContext*, uint32_t) {
  // Written before the output below fires, so a script that reacts to the output finds the current
  // mode.
  if (m_raceMode != nullptr) *m_raceMode = RaceFlowRequests::get().raceModeIndex;
  const PlayersSystem* players = PlayersSystem::get();
  // Fired directly and not through fireOnce: it repeats on each query in a game of several players
  // and leaves the one-shot mark alone.
  if (players != nullptr && players->getPlayerCount() > 1 && m_context != nullptr && m_outputs[kSplitScreen] >= 0)
    (void)m_context->fireOutput(m_outputs[kSplitScreen]);
}

void AudioEventNode::onKartIsLocalQuery(KtEventSignalContext*, uint32_t) {
  if (m_localKart == nullptr) return;
  // The answer rests on the leader found by the last update(), and is 0 until one is found. In
  // split screen only the leading local player's kart gives 1; the other local karts give 0.
  const Kart* kart = kartOf(m_object);
  *m_localKart = kart != nullptr && m_leader != nullptr && kart == m_leader->kart ? 1 : 0;
}

KtErrorCode AudioEventNode::registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool) {
  return registry.registerFactory(&eventNodeFactory(), pool);
}

void AudioEventNode::unregisterFactory(KtEventNodeRegistry& registry) { registry.unregisterFactory(&eventNodeFactory()); }

KtErrorCode AudioSplitScreenNodeComponent::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_object = setup.findData<const KtWorldObjectId>(kObjectId);
  // The order matters: onTrigger fires positions 0 to 3 by index.
  const uint32_t outputs[7] = {kAlways, kFullScreen, kLeadersKart, kViewport0Kart, kUnused[0], kUnused[1], kUnused[2]};
  for (uint32_t i = 0; i < 7; ++i) m_outputs[i] = setup.findOutputId(outputs[i]);
  (void)setup.bindInput(kTrigger, KtEventInputHandler::fromMember(this, &AudioSplitScreenNodeComponent::onTrigger));
  registerWithSystem();
  return 0;
}

void AudioSplitScreenNodeComponent::update() {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant* e = it.get();
    if (!isLocal(e)) continue;
    // A smaller position is better here, unlike the distance in AudioEventNode: a local entrant in
    // 2nd replaces a holder in 3rd, and equal positions keep the holder. The positions are read
    // afresh on each update, so the lead can pass back and forth.
    if (m_leader == nullptr || e->score.position < m_leader->score.position) m_leader = e;
  }
}

void AudioSplitScreenNodeComponent::onTrigger(KtEventSignalContext* context, uint32_t) {
  // The signal's own context comes first; the one kept by bind serves calls that pass none.
  KtEventSignalContext* signals = context != nullptr ? context : m_context;
  if (signals == nullptr) return;
  AudioGameSystem* audio = AudioGameSystem::get();
  // A router given by setRouter wins over the audio system's. With neither, the layout is 0 and
  // the trigger behaves as for a single view.
  const AudioViewportRouter* router = m_router != nullptr ? m_router : audio != nullptr ? &audio->router() : nullptr;
  const int32_t layout = router != nullptr ? router->viewportLayout : 0;
  const Kart* kart = kartOf(m_object);
  // Firing -1 (a port the template lacks) does nothing.
  auto fire = [signals](int32_t id) {
    if (id >= 0) (void)signals->fireOutput(id);
  };
  fire(m_outputs[0]);
  if (layout == 0) fire(m_outputs[1]);
  // Needs an earlier update() to have found the leader; until then this output stays silent.
  if (kart != nullptr && m_leader != nullptr && kart == m_leader->kart) fire(m_outputs[2]);
  const Entrant* entrant = kart != nullptr ? KartView::get()->entrantOf(*kart) : nullptr;
  // Bit 0 of the mask is viewport 0: a mask of 3 fires, a mask of 2 does not. The layout test
  // keeps this output and the full-screen one from both firing on one trigger.
  if (layout != 0 && entrant != nullptr && (entrant->viewportMask & 1u) != 0) fire(m_outputs[3]);
}

KtErrorCode AudioSplitScreenNodeComponent::registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool) {
  return registry.registerFactory(&splitScreenFactory(), pool);
}

void AudioSplitScreenNodeComponent::unregisterFactory(KtEventNodeRegistry& registry) {
  registry.unregisterFactory(&splitScreenFactory());
}

AudioSequencerNode::AudioSequencerNode(AudioGameSystem* audio) : m_audio(audio) {
  // The place is taken on construction, before bind; without an audio system the slot stays -1.
  if (m_audio != nullptr) m_slot = m_audio->registerSequencer(this);
}

AudioSequencerNode::~AudioSequencerNode() {
  // The node calls the system it was made with, so that system must outlive it.
  if (m_audio != nullptr) m_audio->unregisterSequencer(this);
}

KtErrorCode AudioSequencerNode::bind(KtEventNodeSetup&) {
  registerWithSystem();
  return 0;
}

KtErrorCode AudioSequencerNode::registerFactory(KtEventNodeRegistry& registry, AudioGameSystem* audio, KtIAllocPool* pool) {
  // Set before the factory is registered, so that nodes made from then on find it. The factory is
  // shared: a later registration changes the system for new nodes everywhere, while existing nodes
  // keep theirs.
  sequencerFactory().audio = audio;
  return registry.registerFactory(&sequencerFactory(), pool);
}

void AudioSequencerNode::unregisterFactory(KtEventNodeRegistry& registry) { registry.unregisterFactory(&sequencerFactory()); }
