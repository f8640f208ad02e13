// Race node: the race flow's enter, start, restart and finish as one-shot graph outputs.
#include "ui/scripting/race_node.h"

#include "base/core/kt_log.h"
#include "events/kt_event_signal_context.h"

namespace {
// Turns four race-flow messages from the message bus into outputs of the event graph. bind keeps
// the context and the output ids and then subscribes; from then on each message runs its handler,
// which fires the matching output through fire. unbind and the destructor unsubscribe, so that the
// bus does not call a node that is gone. The factory is a function-local static, so registering
// and unregistering use the same object.
KtEventNodeFactoryOf<game::RaceNode>& raceNodeFactory() {
  static KtEventNodeFactoryOf<game::RaceNode> f("RaceNode");
  return f;
}
// The order must match the delegates in the constructor, since hear pairs the two by index: entry
// 1 is the start message and onRaceStart.
constexpr const char* kRaceNodeEvents[4] = {"RACE_FLOW_ENTER", "RACE_FLOW_START", "RACE_FLOW_RESTART", "RACE_FLOW_FINISHED"};
} // namespace

namespace game {

using RaceNodeCallback = MessageDelegate::Callback;

// Each delegate holds this, and the bus is given the delegates' addresses, so the node must stay
// at its address while subscribed.
RaceNode::RaceNode()
    : m_events{MessageDelegate(RaceNodeCallback::fromMember(this, &RaceNode::onRaceEnter)),
               MessageDelegate(RaceNodeCallback::fromMember(this, &RaceNode::onRaceStart)),
               MessageDelegate(RaceNodeCallback::fromMember(this, &RaceNode::onRaceRestart)),
               MessageDelegate(RaceNodeCallback::fromMember(this, &RaceNode::onRaceFinished))} {}

RaceNode::~RaceNode() { hear(false); }

KtErrorCode RaceNode::bind(KtEventNodeSetup& setup) {
  m_context = setup.getContext();
  for (uint32_t i = 0; i < kOutputs; ++i) m_outputs[i] = setup.findOutputId(kOutputHashes[i]);
  // Comes after the context and ids are set, so a message heard from here on finds them ready.
  hear(true);
  registerWithSystem();
  return 0;
}

KtErrorCode RaceNode::unbind() {
  hear(false);
  m_context = nullptr;
  return VisualScriptingSystemNode::unbind();
}

void RaceNode::hear(bool on) {
  MessageSystem* bus = MessageSystem::get();
  for (uint32_t i = 0; i < 4; ++i) {
    // Runs when turning on as well, so binding twice does not subscribe twice. A zero hash is
    // taken as a delegate that was not subscribed.
    if (bus != nullptr && m_events[i].hash != 0) bus->unsubscribe(m_events[i].hash, &m_events[i]);
    if (!on) continue;
    // A missing bus or a failed subscription only logs a warning; bind still returns 0 and the
    // node stays silent for that message.
    if (bus == nullptr || bus->subscribe(kRaceNodeEvents[i], &m_events[i]) != 0)
      KtLog::warning("GAME", "RaceNode: does not hear %s\n", kRaceNodeEvents[i]);
  }
}

void RaceNode::fire(Output output) {
  if (m_context != nullptr) (void)m_context->fireOutput(m_outputs[output]);
}

void RaceNode::onRaceEnter(MessageRecord*) { fire(kOnLevelLoaded); }

void RaceNode::onRaceStart(MessageRecord*) {
  // Set before firing, so whatever the output sets off already sees racing() as true. A restart
  // leaves the flag as it is.
  m_racing = 1;
  fire(kOnRaceStart);
}

void RaceNode::onRaceRestart(MessageRecord*) { fire(kOnRaceRestart); }

void RaceNode::onRaceFinished(MessageRecord*) {
  m_racing = 0;
  fire(kOnRaceFinish);
}

KtErrorCode RaceNode::registerFactory(KtEventNodeRegistry& registry, KtIAllocPool* pool) {
  return registry.registerFactory(&raceNodeFactory(), pool);
}

void RaceNode::unregisterFactory(KtEventNodeRegistry& registry) { registry.unregisterFactory(&raceNodeFactory()); }

} // namespace game
