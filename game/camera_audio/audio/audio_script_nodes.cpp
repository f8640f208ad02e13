// The audio nodes of race scripts.
#include "camera_audio/audio/audio_script_nodes.h"

#include "camera_audio/audio/audio_game_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "framework/player.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "world/kt_component_init_context.h"

#include <cstring>

namespace {
KtEventNodeFactoryOf<AudioSplitScreenNodeComponent>& splitScreenFactory() {
  static KtEventNodeFactoryOf<AudioSplitScreenNodeComponent> f("AudioSplitscreenNode");
  return f;
}

// Sequencers are made for the audio system of the latest registration.
class SequencerFactory : public KtEventNodeFactory {
public:
  SequencerFactory() : KtEventNodeFactory("AudioSequencerNode") {}
  KtEventNode* createNode(KtEventSignalContext*) override { return ktPoolNew<AudioSequencerNode>(createArg, audio); }
  AudioGameSystem* audio = nullptr;
};

SequencerFactory& sequencerFactory() {
  static SequencerFactory f;
  return f;
}

bool isLocal(const Entrant* e) { return e != nullptr && e->player != nullptr && e->player->isLocal(); }

// The kart whose object key is the id's, null without one.
const Kart* kartOf(const KtWorldObjectId* id) {
  if (id == nullptr || id->isZero()) return nullptr;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (std::memcmp(it.current->objectKey, id->bytes, sizeof(id->bytes)) == 0) return it.current;
  return nullptr;
}
} // namespace

KtErrorCode AudioSplitScreenNodeComponent::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_object = setup.findData<const KtWorldObjectId>(kObjectId);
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
    if (m_leader == nullptr || e->score.position < m_leader->score.position) m_leader = e;
  }
}

void AudioSplitScreenNodeComponent::onTrigger(KtEventSignalContext* context, uint32_t) {
  KtEventSignalContext* signals = context != nullptr ? context : m_context;
  if (signals == nullptr) return;
  AudioGameSystem* audio = AudioGameSystem::get();
  const AudioViewportRouter* router = m_router != nullptr ? m_router : audio != nullptr ? &audio->router() : nullptr;
  const int32_t layout = router != nullptr ? router->viewportLayout : 0;
  const Kart* kart = kartOf(m_object);
  // Firing -1 (a port the template lacks) does nothing.
  auto fire = [signals](int32_t id) {
    if (id >= 0) (void)signals->fireOutput(id);
  };
  fire(m_outputs[0]);
  if (layout == 0) fire(m_outputs[1]);
  if (kart != nullptr && m_leader != nullptr && kart == m_leader->kart) fire(m_outputs[2]);
  if (layout != 0 && kart != nullptr && kart->entrant != nullptr && (kart->entrant->viewportMask & 1u) != 0) fire(m_outputs[3]);
}

KtErrorCode AudioSplitScreenNodeComponent::registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool) {
  return registry.registerFactory(&splitScreenFactory(), pool);
}

void AudioSplitScreenNodeComponent::unregisterFactory(KtEventNodeRegistry& registry) {
  registry.unregisterFactory(&splitScreenFactory());
}

AudioSequencerNode::AudioSequencerNode(AudioGameSystem* audio) : m_audio(audio) {
  if (m_audio != nullptr) m_slot = m_audio->registerSequencer(this);
}

AudioSequencerNode::~AudioSequencerNode() {
  if (m_audio != nullptr) m_audio->unregisterSequencer(this);
}

KtErrorCode AudioSequencerNode::bind(KtEventNodeSetup&) {
  registerWithSystem();
  return 0;
}

KtErrorCode AudioSequencerNode::registerFactory(KtEventNodeRegistry& registry, AudioGameSystem* audio, KtIAllocPool* pool) {
  sequencerFactory().audio = audio;
  return registry.registerFactory(&sequencerFactory(), pool);
}

void AudioSequencerNode::unregisterFactory(KtEventNodeRegistry& registry) { registry.unregisterFactory(&sequencerFactory()); }
