// The flow nodes: race flow outputs, the value router, the local players' best place, the
// networked trigger and the respawn key.
#include "ui/scripting/script_flow_nodes.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "events/kt_event_signal_context.h"
#include "framework/message_system.h"
#include "framework/network/net_message_send_policy.h"
#include "framework/player.h"
#include "framework/game_stand_in_systems.h"
#include "progression/entrants/entrant.h"
#include "ui/scripting/visual_scripting_net_handler.h"
#include "ui/scripting/visual_scripting_system.h"

namespace game {

namespace {
constexpr int32_t kRaceFinished = 5;

bool drivenByLocalPlayer(const Entrant* entrant) {
  return entrant != nullptr && entrant->player != nullptr && entrant->player->isLocal();
}
} // namespace

KtErrorCode RaceNode::bind(KtEventNodeSetup& setup) {
  static const char* const kNames[kOutputs] = {"OnLevelLoaded", "OnRaceStart", "OnRaceRestart", "OnRaceFinish", "OnFinalLap"};
  m_context = setup.getContext();
  for (uint32_t i = 0; i < kOutputs; ++i) m_outputs[i] = setup.findOutputId(KtHash::djb2(kNames[i]));
  return registerWithSystem();
}

void RaceNode::fire(Output output) {
  if (m_context != nullptr) (void)m_context->fireOutput(m_outputs[output]);
}

void RaceNode::onRaceEnter(MessageRecord*) { fire(kOnLevelLoaded); }

void RaceNode::onRaceStart(MessageRecord*) {
  fire(kOnRaceStart);
  m_racing = 1;
}

void RaceNode::onRaceRestart(MessageRecord*) {
  fire(kOnRaceRestart);
  m_finalLapFired = 0;
}

void RaceNode::onRaceFinished(MessageRecord*) {
  fire(kOnRaceFinish);
  m_racing = 0;
}

void RaceNode::onEntrantFinalLap(MessageRecord* record) {
  if (record == nullptr || record->size < sizeof(MessageRecord) + sizeof(Entrant*)) return;
  const Entrant* entrant = *reinterpret_cast<Entrant* const*>(record + 1);
  VisualScriptingSystem* hub = system();
  if (!drivenByLocalPlayer(entrant) || hub == nullptr || hub->raceLaps() == 0 || m_racing != 1 || m_finalLapFired != 0) return;
  m_finalLapFired = 1;
  if (m_outputs[kOnFinalLap] != -1) KtLog::outputArgs("GAME", "RaceNode: OnFinalLap (entrant %u)\n", entrant->id);
  fire(kOnFinalLap);
  if (m_context != nullptr) (void)m_context->propagate();
}

KtErrorCode TriggerRouterNodeComponent::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_value = setup.findPort<int32_t>(KtHash::djb2("inValue"));
  char name[8] = "out_0";
  for (uint32_t i = 0; i < kOutputs; ++i) {
    name[4] = static_cast<char>('0' + i);
    m_outputs[i] = setup.findOutputId(KtHash::djb2(name));
  }
  (void)setup.bindInput(KtHash::djb2("inTrigger"), KtEventInputHandler::fromMember(this, &TriggerRouterNodeComponent::onTrigger));
  return registerWithSystem();
}

void TriggerRouterNodeComponent::onTrigger(KtEventSignalContext*, uint32_t) {
  if (!m_value || m_context == nullptr) return;
  const int32_t v = m_value.get();
  if (v >= 0 && v < static_cast<int32_t>(kOutputs)) (void)m_context->fireOutput(m_outputs[v]);
}

KtErrorCode PlayerFinishPositionsNodeComponent::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_rank = setup.findPort<int32_t>(KtHash::djb2("outPlayerRank"));
  m_output = setup.findOutputId(KtHash::djb2("outTrigger"));
  (void)setup.bindInput(KtHash::djb2("inTrigger"),
                        KtEventInputHandler::fromMember(this, &PlayerFinishPositionsNodeComponent::onTrigger));
  return registerWithSystem();
}

void PlayerFinishPositionsNodeComponent::onTrigger(KtEventSignalContext*, uint32_t) {
  const Entrant* best = nullptr;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    const Entrant* e = it.get();
    // unsigned: a place not yet given (negative) never wins; the first in entrant order wins a tie
    if (drivenByLocalPlayer(e) &&
        (best == nullptr || static_cast<uint32_t>(e->score.position) < static_cast<uint32_t>(best->score.position)))
      best = e;
  }
  VisualScriptingSystem* hub = system();
  const RaceManagerSystem* manager = hub != nullptr ? hub->raceManager : nullptr;
  if (best == nullptr || manager == nullptr || manager->getRaceFlowState() != kRaceFinished) return;
  if (m_rank) m_rank.set(best->score.position);
  if (m_context != nullptr) (void)m_context->fireOutput(m_output);
}

KtErrorCode NetSyncEventNode::bind(KtEventNodeSetup& setup) {
  if (KtErrorCode code = registerWithSystem()) return code;
  m_context = setup.getContext();
  (void)setup.bindInput(KtHash::djb2("Trigger"), KtEventInputHandler::fromMember(this, &NetSyncEventNode::onTrigger));
  if (const KtDataPort<int32_t> id = setup.findPort<int32_t>(KtHash::djb2("NetID"))) netKey = static_cast<uint32_t>(id.get());
  m_fired = setup.findOutputId(KtHash::djb2("Fired"));
  if (VisualScriptingSystem* hub = system())
    if (VisualScriptingNetHandler* net = hub->netHandler()) (void)net->addNode(this);
  return 0;
}

KtErrorCode NetSyncEventNode::unbind() {
  if (VisualScriptingSystem* hub = system())
    if (VisualScriptingNetHandler* net = hub->netHandler()) (void)net->removeNode(this);
  return VisualScriptingSystemNode::unbind();
}

void NetSyncEventNode::onTrigger(KtEventSignalContext*, uint32_t) {
  if (gameRole() == 1) return;  // only the host (or a device alone) triggers
  VisualScriptingNetHandler::sendNetSync(netKey);
}

void NetSyncEventNode::onNetSyncMessage() {
  if (m_context != nullptr) (void)m_context->fireOutput(m_fired);
}

KtErrorCode KeyEventNode::bind(KtEventNodeSetup& setup) {
  (void)setup.bindInput(KtHash::djb2("RespawnKey"), KtEventInputHandler::fromMember(this, &KeyEventNode::onRespawnKey));
  return registerWithSystem();
}

} // namespace game
