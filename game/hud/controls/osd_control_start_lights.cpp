// The start lights' row and its five lights.
#include "hud/controls/osd_control_start_lights.h"

#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_subscriptions.h"
#include "hud/osd_race_state.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_control_children.h"
#include "ui/framework/ui_requests.h"

namespace {
// Process-wide handles of the row's tweakables, looked up once.
struct StartLightValues {
  // Decides whether the lights linger and animate out after the race starts, or go off at once.
  const GameValueEntry* useDelay = nullptr;
  // How long the lit lights wait after the start; counted down by dt in onPageUpdate.
  const GameValueEntry* delayTime = nullptr;
  // This and the other animation limits are stored as frame numbers; the accessors multiply them
  // by kFrame.
  const GameValueEntry* inAnimStart = nullptr;
  const GameValueEntry* inAnimEnd = nullptr;
  // The gap between one light's start and the next, compared directly with the sequence time.
  const GameValueEntry* inOffset = nullptr;
  const GameValueEntry* outAnimStart = nullptr;
  const GameValueEntry* outAnimEnd = nullptr;
};
StartLightValues g_startLights;

float startLightNumber(const GameValueEntry* entry) { return GameValueFloat::readEntryNumber(entry); }
// "useDelay" is a bool in the data (read as a number it would always be off); a number is on
// when not 0.
bool startLightFlag(const GameValueEntry* entry) {
  // A missing entry or value counts as off, so the lights then go out without a delay.
  if (entry == nullptr || entry->value == nullptr) return false;
  if (entry->value->getType() == GameValueType::kBool) return GameValueBool::read(entry->value);
  return startLightNumber(entry) != 0.0f;
}

// Positions match the node's Child enum, as the matching slot indexes m_children.
constexpr const char* kNodeChildNames[OsdControlStartLightNode::kChildren] = {"animation", "light", "bulb"};
constexpr const char* kLightNames[OsdControlStartLightBase::kLights] = {"light1", "light2", "light3", "light4", "light5"};

// The on-screen message record the message control reads: "go" is kind 0.
struct StartLightGoMessage {
  // Must stay the first member: the record is posted through a pointer to its header, with the
  // size of the whole struct.
  MessageRecord header;
  const void* entrant;
  int32_t kind;
  uint8_t show;
  char text[64];
  int32_t parameter;
};
} // namespace

void OsdControlStartLightNode::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kNodeChildNames, kChildren, nameHash);
  if (slot >= 0) ui_children::bind(*this, m_children[slot], child);
}

// Moves to a state and rewinds the clock to the start of the animation that belongs to it. Off and
// turning on share the start of the "in" animation, on and turning off the start of the "out" one,
// so a resting light already holds the first frame of its next move.
void OsdControlStartLightNode::setLightState(int32_t state) {
  m_state = state;
  if (state == kOff || state == kTurningOn) m_animationTime = OsdControlStartLightBase::inAnimStart();
  else if (state == kOn || state == kTurningOff) m_animationTime = OsdControlStartLightBase::outAnimStart();
  else m_animationTime = 0.0f;
}

void OsdControlStartLightNode::onPageReset() {
  m_state = kOff;
  // The next update of an off light with an animation child replaces this with the start of the
  // "in" animation.
  m_animationTime = 0.0f;
  m_bulbOn = false;
}

void OsdControlStartLightNode::onPageUpdate(float dt) {
  // The bulb needs both a light that is not off and its own flag. These two parts use the state
  // from before the switch below, so when a light goes off in this update they follow on the next
  // one.
  ui_children::show(m_children[kBulb], m_state != kOff && m_bulbOn);
  ui_children::show(m_children[kLight], m_state != kOff);
  if (UiControl* animation = m_children[kAnimation]) {
    switch (m_state) {
      // Resting states rewrite the time each frame, so a changed tuning value takes effect without
      // a state change.
      case kOff: m_animationTime = OsdControlStartLightBase::inAnimStart(); break;
      case kTurningOn:
        m_animationTime += dt;
        if (m_animationTime >= OsdControlStartLightBase::inAnimEnd()) setLightState(kOn);
        // Entering kOn resets the clock to the start of the "out" animation, so time past the end
        // of the "in" animation is dropped.
        break;
      case kOn: m_animationTime = OsdControlStartLightBase::outAnimStart(); break;
      case kTurningOff:
        m_animationTime += dt;
        if (m_animationTime >= OsdControlStartLightBase::outAnimEnd()) setLightState(kOff);
        break;
      default: break;
    }
    animation->setShown(m_state != kOff ? 1 : 0);
    // Set after the switch, so the frame shown already belongs to the new state.
    animation->setAnimationFrame(m_animationTime);
  }
  setShown(m_state != kOff ? 1 : 0);
}

// Binds the two callbacks to this object once; they receive nothing until onRaceFlowInitialise
// subscribes them.
OsdControlStartLightBase::OsdControlStartLightBase(KtIUIServices* provider) : OsdControl(provider, kTypeCode) {
  m_countdown.callback = MessageDelegate::Callback::fromMember(this, &OsdControlStartLightBase::onCountdownEvent);
  m_eliminationStart.callback = MessageDelegate::Callback::fromMember(this, &OsdControlStartLightBase::onEliminationStartEvent);
}

// The delegates point at this object, so they are taken off the message system before it goes
// away.
OsdControlStartLightBase::~OsdControlStartLightBase() { onRaceFlowUninitialise(); }

void OsdControlStartLightBase::registerChild(uint32_t nameHash, UiControl* child) {
  const int32_t slot = ui_children::slotOf(kLightNames, kLights, nameHash);
  if (slot < 0) return;
  // a light is a light node; a package that puts anything else there leaves the slot empty
  auto* light = child != nullptr && child->getTypeCode() == OsdControlStartLightNode::kTypeCode
                    ? static_cast<OsdControlStartLightNode*>(child)
                    : nullptr;
  // The type code was compared before the static cast, so a different kind of control is stored as
  // null and skipped by every loop over the lights.
  m_lights[slot] = light;
  if (light != nullptr) light->setOwnerPage(getOwnerPage());
}

void OsdControlStartLightBase::loadStartLightValues() {
  g_startLights.useDelay = GameValueDatabase::findValue("osd.startlights.useDelay");
  g_startLights.delayTime = GameValueDatabase::findValue("osd.startlights.delayTime");
  g_startLights.inAnimStart = GameValueDatabase::findValue("osd.startlights.transitionInAnimStart");
  g_startLights.inAnimEnd = GameValueDatabase::findValue("osd.startlights.transitionInAnimEnd");
  g_startLights.inOffset = GameValueDatabase::findValue("osd.startlights.transitionInOffset");
  g_startLights.outAnimStart = GameValueDatabase::findValue("osd.startlights.transitionOutAnimStart");
  g_startLights.outAnimEnd = GameValueDatabase::findValue("osd.startlights.transitionOutAnimEnd");
}

// These four accessors are static so that the light nodes can read the shared values without a
// pointer to the row.
float OsdControlStartLightBase::inAnimStart() { return startLightNumber(g_startLights.inAnimStart) * kFrame; }
float OsdControlStartLightBase::inAnimEnd() { return startLightNumber(g_startLights.inAnimEnd) * kFrame; }
float OsdControlStartLightBase::outAnimStart() { return startLightNumber(g_startLights.outAnimStart) * kFrame; }
float OsdControlStartLightBase::outAnimEnd() { return startLightNumber(g_startLights.outAnimEnd) * kFrame; }

void OsdControlStartLightBase::onRaceFlowInitialise() {
  const MessageSubscription list[2] = {{"RACE_EVENT_ELIMINATION_CLASSIC_COUNTDOWN", &m_countdown},
                                       {"RACE_EVENT_ELIMINATION_CLASSIC_START", &m_eliminationStart}};
  subscribeMessages(list, 2, true, getClassName());
}

// Has to name the same events and delegates as onRaceFlowInitialise, or a subscription would be
// left behind.
void OsdControlStartLightBase::onRaceFlowUninitialise() {
  const MessageSubscription list[2] = {{"RACE_EVENT_ELIMINATION_CLASSIC_START", &m_eliminationStart},
                                       {"RACE_EVENT_ELIMINATION_CLASSIC_COUNTDOWN", &m_countdown}};
  subscribeMessages(list, 2, false, getClassName());
}

// Clears the clocks and the lights but leaves m_sequenceRunning alone, so callers set that
// themselves.
void OsdControlStartLightBase::onPageReset() {
  m_sequenceTime = 0.0f;
  m_outDelayPending = false;
  m_outDelayLeft = 0.0f;
  for (OsdControlStartLightNode* light : m_lights)
    if (light != nullptr) light->onPageReset();
}

void OsdControlStartLightBase::onRaceFlowBegin() {
  // From here onPageUpdate lights the row one light at a time, until the race starts or restarts.
  m_sequenceRunning = true;
  // The qualified name calls this class's own reset, even if a derived class overrides it.
  OsdControlStartLightBase::onPageReset();
  if (MessageSystem* bus = MessageSystem::get()) {
    UiFadeRequest fade(0.5f, 1, 0, -1, 0, -1.0f);
    bus->post(&fade, UiFadeRequest::kMessage, sizeof(fade));
  }
}

// Ends the light sequence as the race begins: bulbs go out, the lights go off now or after a
// delay, and each racer gets a "go" message.
void OsdControlStartLightBase::onRaceFlowStart() {
  for (OsdControlStartLightNode* light : m_lights)
    if (light != nullptr) light->setBulbOn(false);
  if (startLightFlag(g_startLights.useDelay)) {
    // The lights keep their state for now; onPageUpdate counts the delay down and then starts
    // their "out" animation.
    m_outDelayPending = true;
    m_outDelayLeft = startLightNumber(g_startLights.delayTime);
  } else {
    // Without the delay each light goes straight to off and plays no "out" animation.
    for (OsdControlStartLightNode* light : m_lights)
      if (light != nullptr) light->setLightState(OsdControlStartLightNode::kOff);
  }
  // "go" to every racer of the race, in entrant order
  const OsdPage* page = getOsdPage();
  const OsdRaceState* race = page != nullptr ? page->getRaceState() : nullptr;
  MessageSystem* bus = MessageSystem::get();
  for (int32_t slot = 0; race != nullptr && bus != nullptr && slot < OsdRaceState::kEntrantSlots; ++slot) {
    // Entrant slots may have gaps, so an empty one is skipped and does not end the loop.
    if (race->entrants[slot] == nullptr) continue;
    // Kind 0, shown, with empty text and a parameter of -1.
    StartLightGoMessage go{{}, race->entrants[slot], 0, 1, {}, -1};
    bus->post(&go.header, "OSDONSCREENMESSAGE", sizeof(go));
  }
  // Without this, onPageUpdate would find the lights off with their start times already passed and
  // turn them on again.
  m_sequenceRunning = false;
}

void OsdControlStartLightBase::onRaceFlowRestart() {
  m_sequenceRunning = false;
  OsdControlStartLightBase::onPageReset();
}

bool OsdControlStartLightBase::isRowShown() const {
  const OsdPage* page = getOsdPage();
  const OsdRaceState* race = page != nullptr ? page->getRaceState() : nullptr;
  // A time trial or the hide flag wins over every reason to show the row.
  if (race == nullptr || race->timeTrialMode || race->hideStartLights) return false;
  // The pending delay is a reason of its own because the flow state may have moved on from
  // starting while the lights are still animating out.
  return race->raceFlowState == OsdRaceState::kRaceStarting || m_outDelayPending || race->eliminationClassicCountdown;
}

// Runs the lighting sequence, then the delayed switch-off, and updates the lights last, so a state
// set here already advances by this frame's dt.
void OsdControlStartLightBase::onPageUpdate(float dt) {
  setShown(isRowShown() ? 1 : 0);
  if (m_sequenceRunning) {
    m_sequenceTime += dt;
    const float offset = startLightNumber(g_startLights.inOffset);
    for (int32_t i = 0; i < kLights; ++i) {
      OsdControlStartLightNode* light = m_lights[i];
      // Light i starts once the time is past i offsets. With an offset of 0.2, the first starts on
      // the first frame with time on the clock and the fourth after 0.6.
      if (light == nullptr || !(m_sequenceTime > static_cast<float>(i) * offset)) continue;
      if (light->getLightState() != OsdControlStartLightNode::kOff) continue;  // a lit light is left alone
      // The cue goes with the first light leaving the off state, so it does not repeat while that
      // light is on.
      if (i == 0)
        if (UiAudioCues* cues = UiAudioCues::get()) cues->playCue19();
      light->setLightState(OsdControlStartLightNode::kTurningOn);
    }
    const OsdPage* page = getOsdPage();
    const OsdRaceState* race = page != nullptr ? page->getRaceState() : nullptr;
    // Stage 3 lights bulbs 0 and 1, since 3 - 1 = 2 is greater than both, and stage 6 lights all
    // five. Without race state the stage is 1, which lights none.
    const uint32_t stage = race != nullptr ? race->gridLightStage : 1u;
    // unsigned on purpose: stage 0 (no grid sequence) lights every bulb
    for (int32_t i = 0; i < kLights; ++i)
      if (m_lights[i] != nullptr) m_lights[i]->setBulbOn(stage - 1u > static_cast<uint32_t>(i));
  }
  if (m_outDelayPending) {
    m_outDelayLeft -= dt;
    if (m_outDelayLeft <= 0.0f) {
      // Held at 0 so that this block runs again on each later frame until the delay is cleared.
      m_outDelayLeft = 0.0f;
      bool anyOut = false;
      for (OsdControlStartLightNode* light : m_lights) {
        if (light == nullptr) continue;
        // Lights still turning on are left to finish; a later pass finds them on and starts them
        // out.
        if (light->getLightState() == OsdControlStartLightNode::kOn) light->setLightState(OsdControlStartLightNode::kTurningOff);
        // A light reaches off in its own update below, so this sees it one frame later. Until then
        // the delay stays pending, which keeps the row visible during the "out" animation.
        anyOut = anyOut || light->getLightState() == OsdControlStartLightNode::kOff;
      }
      if (anyOut) m_outDelayPending = false;
    }
  }
  for (OsdControlStartLightNode* light : m_lights)
    if (light != nullptr) light->onPageUpdate(dt);
}
