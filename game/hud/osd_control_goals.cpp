// The goals banner: the three-entry queue and the slide in, hold and slide out of its head.
#include "hud/osd_control_goals.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_subscriptions.h"
#include "ui/audio/ui_audio_cues.h"
#include "ui/controls/ui_goal_pill.h"

#include <algorithm>

namespace {
// Turns goal messages about the viewed entrant into queue entries and plays them one at a time
// from the front of the queue. Messages only fill a free entry; the page update alone moves the
// head through its states. When a banner has slid out, its entry is freed and the queue closed up,
// which brings the next one to the front. The same update derives the clearance that other
// controls can read.
const char* const kGoalsChildren[OsdControlGoalsBase::kChildren] = {"anim", "goal"};

float goalsValue(const char* name) { return GameValueFloat::readEntryNumber(GameValueDatabase::findValue(name)); }
}  // namespace

OsdControlGoalsBase::OsdControlGoalsBase(KtIUIServices* provider) : OsdControlParts(provider, kTypeCode, kGoalsChildren) {
  m_award.callback = MessageDelegate::Callback::fromMember(this, &OsdControlGoalsBase::onAwardGoal);
  m_update.callback = MessageDelegate::Callback::fromMember(this, &OsdControlGoalsBase::onUpdateGoal);
}

OsdControlGoalsBase::~OsdControlGoalsBase() { onRaceFlowUninitialise(); }

void OsdControlGoalsBase::loadTweakables() {
  // The cast drops a fraction: 29.9 becomes frame 29.
  tweaks.startFrame = static_cast<int32_t>(goalsValue("osd.goals.startFrame"));
  tweaks.endFrame = static_cast<int32_t>(goalsValue("osd.goals.endFrame"));
  tweaks.animSpeed = goalsValue("osd.goals.animSpeed");
  tweaks.delayTime = goalsValue("osd.goals.delayTime");
}

void OsdControlGoalsBase::onPageReset() {
  for (Entry& entry : m_queue) entry = Entry{};
  m_hold = 0.0f;
  // The end frame is the slid-out position. It comes from the tweakables, and kStarting sets it
  // again for each banner.
  m_frame = endFrame();
  m_clearance = 1.0f;
}

void OsdControlGoalsBase::onRaceFlowInitialise() {
  MessageSubscription list[2] = {{"OSDAWARDGOAL", &m_award}, {"OSDUPDATEGOAL", &m_update}};
  subscribeMessages(list, 2, true, "OsdControlGoalsBase");
}

void OsdControlGoalsBase::onRaceFlowUninitialise() {
  MessageSubscription list[2] = {{"OSDAWARDGOAL", &m_award}, {"OSDUPDATEGOAL", &m_update}};
  subscribeMessages(list, 2, false, "OsdControlGoalsBase");
}

void OsdControlGoalsBase::onAwardGoal(MessageRecord* record) { take(record, true); }
void OsdControlGoalsBase::onUpdateGoal(MessageRecord* record) { take(record, false); }

void OsdControlGoalsBase::take(MessageRecord* record, bool award) {
  struct Payload {
    MessageRecord header;
    const void* entrant;
    int32_t slot;
  };
  // Longer records pass, as only the fields declared above are read.
  if (record == nullptr || record->size < sizeof(Payload)) return;
  const auto* payload = reinterpret_cast<const Payload*>(record);
  if (race().raceFlowState != OsdRaceState::kRaceRunning) return;
  // The entrant is compared by address and never read through, so the message's pointer need not
  // be of a known type.
  if (payload->entrant == nullptr || payload->entrant != static_cast<const void*>(target())) return;
  enqueue(payload->slot, award);
}

void OsdControlGoalsBase::enqueue(int32_t slot, bool award) {
  for (Entry& entry : m_queue) {
    if (entry.state != kIdle) continue;
    entry = Entry{kStarting, slot, award};
    return;
  }
}

// Idle, A, B becomes A, B, idle. The write index never passes the read index, so no entry is
// overwritten before it has been moved.
void OsdControlGoalsBase::compactQueue() {
  int32_t to = 0;
  for (int32_t from = 0; from < kQueue; ++from)
    if (m_queue[from].state != kIdle) m_queue[to++] = m_queue[from];
  for (; to < kQueue; ++to) m_queue[to] = Entry{};
}

void OsdControlGoalsBase::onPageUpdate(float dt) {
  // Without the pill nothing advances: entries wait in the queue and keep their places.
  if (m_children[kGoal] == nullptr) {
    setShown(0);
    return;
  }
  // This refers to the front slot, not to one banner: after compactQueue() it names the next
  // entry.
  Entry& head = m_queue[0];
  switch (head.state) {
    case kStarting:
      m_shownGoal = head.slot;
      // the pill shows the goal of this entry, glowing when it was achieved
      if (auto* pill = dynamic_cast<UiControlGoalPill*>(m_children[kGoal])) {
        pill->setGoalIndex(head.slot);
        // a step of progress shows the count as it is now, and no glow of an earlier award
        if (head.award) pill->setAchievedGlow();
        else pill->reset();
      }
      if (UiAudioCues* cues = UiAudioCues::get()) head.award ? cues->playCue258() : cues->playFinalLap();
      m_frame = endFrame();
      head.state = kSlidingIn;
      // hidden in the frame the banner starts
      setShown(0);
      m_clearance = 1.0f;
      return;
    case kSlidingIn:
      // Sliding in plays the animation backwards, from the end frame to the start frame, and
      // sliding out plays it forwards. Times are in seconds: frames 0 and 30 at speed 1 take half
      // a second.
      m_frame -= tweaks.animSpeed * dt;
      // Clamping keeps a long frame from running past the start, and the hold time is counted from
      // the following update.
      if (m_frame <= startFrame()) m_frame = startFrame(), head.state = kHolding, m_hold = 0.0f;
      break;
    case kHolding:
      m_hold += dt;
      if (m_hold >= tweaks.delayTime) m_frame = startFrame(), head.state = kSlidingOut;
      break;
    case kSlidingOut:
      m_frame += tweaks.animSpeed * dt;
      if (m_frame >= endFrame()) {
        m_frame = endFrame();
        // The entry must be idle before compacting, or it would be kept as the head.
        head.state = kIdle;
        compactQueue();
      }
      break;
    default: break;
  }
  // Read again because the switch may have changed the state or put another entry in front.
  const int32_t state = m_queue[0].state;
  const bool moving = state == kSlidingIn || state == kSlidingOut;
  if (moving) {
    const float span = (endFrame() - startFrame());
    m_clearance = span > 0.0f ? std::clamp(m_frame / span, 0.0f, 1.0f) : 1.0f;
  } else {
    // Fully in counts as 0; an idle head or one still waiting to start counts as 1.
    m_clearance = state == kHolding ? 0.0f : 1.0f;
  }
  // a compacted queue's new head starts next frame
  const bool shown = moving || state == kHolding;
  setShown(shown ? 1 : 0);
  if (shown) frame(kAnim, m_frame);
}
