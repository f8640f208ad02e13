// The race nodes: race flow outputs and the local players' best place.
#include "race/scripting/race_flow_nodes.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "events/kt_event_signal_context.h"
#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"
#include "framework/player.h"
#include "progression/entrants/entrant.h"
#include "ui/scripting/visual_scripting_system.h"

namespace game {

namespace {
// The race flow state in which PlayerFinishPositionsNodeComponent gives out a rank.
constexpr int32_t kRaceFinished = 5;

// An entrant without a player counts as not local, so callers may pass null or a driverless
// entrant.
bool drivenByLocalPlayer(const Entrant* entrant) {
  return entrant != nullptr && entrant->player != nullptr && entrant->player->isLocal();
}
} // namespace

// The names must stand in the order of the Output enum, because fire uses the enum value as the
// index into m_outputs.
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

// From here until the finish, m_racing lets onEntrantFinalLap through.
void RaceNode::onRaceStart(MessageRecord*) {
  fire(kOnRaceStart);
  m_racing = 1;
}

// Clearing the flag lets the final lap fire again. m_racing is left alone, so after a finish it
// takes onRaceStart to set it again.
void RaceNode::onRaceRestart(MessageRecord*) {
  fire(kOnRaceRestart);
  m_finalLapFired = 0;
}

void RaceNode::onRaceFinished(MessageRecord*) {
  fire(kOnRaceFinish);
  m_racing = 0;
}

void RaceNode::onEntrantFinalLap(MessageRecord* record) {
  // The entrant pointer lies directly behind the header; a record too short to hold it is dropped
  // before it is read.
  if (record == nullptr || record->size < sizeof(MessageRecord) + sizeof(Entrant*)) return;
  const Entrant* entrant = *reinterpret_cast<Entrant* const*>(record + 1);
  VisualScriptingSystem* hub = system();
  // With two local players, the first to reach the final lap sets m_finalLapFired and the second
  // is ignored here.
  if (!drivenByLocalPlayer(entrant) || hub == nullptr || hub->raceLaps() == 0 || m_racing != 1 || m_finalLapFired != 0) return;
  m_finalLapFired = 1;
  if (m_outputs[kOnFinalLap] != -1) KtLog::outputArgs("GAME", "RaceNode: OnFinalLap (entrant %u)\n", entrant->id);
  fire(kOnFinalLap);
  if (m_context != nullptr) (void)m_context->propagate();
}

KtErrorCode PlayerFinishPositionsNodeComponent::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  m_rank = setup.findPort<int32_t>(KtHash::djb2("outPlayerRank"));
  m_output = setup.findOutputId(KtHash::djb2("outTrigger"));
  (void)setup.bindInput(KtHash::djb2("inTrigger"),
                        KtEventInputHandler::fromMember(this, &PlayerFinishPositionsNodeComponent::onTrigger));
  return registerWithSystem();
}

// Picks the local entrant with the lowest place. Cast to unsigned, -1 becomes 4294967295, so an
// entrant placed 4 replaces it.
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
  // Checked before anything is written, so a trigger before the finish leaves the rank port
  // untouched and fires nothing.
  if (best == nullptr || manager == nullptr || manager->getRaceFlowState() != kRaceFinished) return;
  // The rank is set first so that nodes behind "outTrigger" read the new place.
  if (m_rank) m_rank.set(best->score.position);
  if (m_context != nullptr) (void)m_context->fireOutput(m_output);
}

} // namespace game
