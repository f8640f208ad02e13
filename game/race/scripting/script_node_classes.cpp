// The node classes the visual scripting system registers after its own, in their order.
#include "race/scripting/script_node_classes.h"

#include "ai/ai_shortcut_event_node.h"
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/audio/audio_script_nodes.h"
#include "race/scripting/kart_id_event_nodes.h"
#include "race/scripting/race_flow_nodes.h"
#include "ui/scripting/visual_scripting_system.h"

namespace game {

namespace {
// One factory per race node class, under the class's key (cut to 15 characters).
template <class N>
KtEventNodeFactoryOf<N>& factoryOf() {
  // The static is constructed on the first call for each N and then kept, so registering and
  // unregistering hand the registry the same factory address.
  static KtEventNodeFactoryOf<N> f(N::kFactoryKey);
  return f;
}

// The unnamed subsystem parameter is there to fit the function type the table stores; these
// factories need nothing from it.
template <class N>
KtErrorCode registerRaceNode(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return registry.registerFactory(&factoryOf<N>(), pool);
}

template <class N>
void unregisterRaceNode(KtEventNodeRegistry& registry) {
  registry.unregisterFactory(&factoryOf<N>());
}

// N must supply kFactoryKey. Taking the two addresses instantiates both functions for N, so a
// further race node needs one raceNode line in kClasses.
template <class N>
constexpr VisualScriptingNodeClass raceNode() {
  return {N::kFactoryKey, &registerRaceNode<N>, &unregisterRaceNode<N>};
}

KtErrorCode registerAudioEvent(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return AudioEventNode::registerFactory(registry, pool);
}

KtErrorCode registerAudioSplitScreen(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return AudioSplitScreenNodeComponent::registerFactory(registry, pool);
}

KtErrorCode registerAudioSequencer(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem* audio) {
  // The table passes a plain GameSubsystem, so the cast checks its real type: any other subsystem,
  // or null, reaches the node's registerFactory as null.
  return AudioSequencerNode::registerFactory(registry, dynamic_cast<AudioGameSystem*>(audio), pool);
}

KtErrorCode registerAIShortcut(KtEventNodeRegistry& registry, KtIAllocPool* pool, GameSubsystem*) {
  return AIShortcutEventNode::registerFactory(registry, pool);
}

// Rows written out by hand belong to classes with their own registerFactory, whose arguments
// differ from the table's; the adapters above bridge that.
const VisualScriptingNodeClass kClasses[] = {
    raceNode<RaceNode>(),
    raceNode<PlayerFinishPositionsNodeComponent>(),
    raceNode<KartIDEventNode>(),
    raceNode<KartIDSyncEventNode>(),
    raceNode<KartEventNode>(),
    raceNode<CrowdEventNode>(),
    raceNode<HomingProjectileKillEventNode>(),
    {AudioEventNode::kTypeName, &registerAudioEvent, &AudioEventNode::unregisterFactory},
    {AudioSplitScreenNodeComponent::kTypeName, &registerAudioSplitScreen, &AudioSplitScreenNodeComponent::unregisterFactory},
    {AudioSequencerNode::kTypeName, &registerAudioSequencer, &AudioSequencerNode::unregisterFactory},
    {AIShortcutEventNode::kTypeName, &registerAIShortcut, &AIShortcutEventNode::unregisterFactory},
};
} // namespace

// The length comes from the array itself, 11 with the present rows, so it follows added rows. The
// caller borrows the table and must not free it.
const VisualScriptingNodeClass* scriptNodeClasses(uint32_t& count) {
  count = sizeof(kClasses) / sizeof(kClasses[0]);
  return kClasses;
}

} // namespace game
