// The node classes the visual scripting system registers after its own, in their order.
#include "race/scripting/script_node_classes.h"

#include "ai/ai_shortcut_event_node.h"
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/audio/audio_script_nodes.h"
#include "race/scripting/kart_id_event_nodes.h"
#include "ui/scripting/visual_scripting_system.h"

namespace game {

namespace {
// One factory per kart node class, under the class's key (cut to 15 characters).
template <class N>
KtEventNodeFactoryOf<N>& factoryOf() {
  static KtEventNodeFactoryOf<N> f(N::kFactoryKey);
  return f;
}

template <class N>
KtErrorCode registerKartNode(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return registry.registerFactory(&factoryOf<N>(), pool);
}

template <class N>
void unregisterKartNode(KtEventNodeRegistry& registry) {
  registry.unregisterFactory(&factoryOf<N>());
}

template <class N>
constexpr VisualScriptingNodeClass kartNode() {
  return {N::kFactoryKey, &registerKartNode<N>, &unregisterKartNode<N>};
}

KtErrorCode registerAudioEvent(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return AudioEventNode::registerFactory(registry, pool);
}

KtErrorCode registerAudioSplitScreen(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return AudioSplitScreenNodeComponent::registerFactory(registry, pool);
}

KtErrorCode registerAudioSequencer(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem* audio) {
  return AudioSequencerNode::registerFactory(registry, dynamic_cast<AudioGameSystem*>(audio), pool);
}

KtErrorCode registerAIShortcut(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return AIShortcutEventNode::registerFactory(registry, pool);
}

const VisualScriptingNodeClass kClasses[] = {
    kartNode<KartIDEventNode>(),
    kartNode<KartIDSyncEventNode>(),
    kartNode<KartEventNode>(),
    kartNode<CrowdEventNode>(),
    kartNode<HomingProjectileKillEventNode>(),
    {AudioEventNode::kTypeName, &registerAudioEvent, &AudioEventNode::unregisterFactory},
    {AudioSplitScreenNodeComponent::kTypeName, &registerAudioSplitScreen, &AudioSplitScreenNodeComponent::unregisterFactory},
    {AudioSequencerNode::kTypeName, &registerAudioSequencer, &AudioSequencerNode::unregisterFactory},
    {AIShortcutEventNode::kTypeName, &registerAIShortcut, &AIShortcutEventNode::unregisterFactory},
};
} // namespace

const VisualScriptingNodeClass* scriptNodeClasses(uint32_t& count) {
  count = sizeof(kClasses) / sizeof(kClasses[0]);
  return kClasses;
}

} // namespace game
