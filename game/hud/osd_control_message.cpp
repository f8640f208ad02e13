// The on-screen messages: the kind table, the event rules, the priority queue and the texts.
#include "hud/osd_control_message.h"

#include "base/core/kt_log.h"
#include "framework/entrants_system.h"
#include "framework/message_subscriptions.h"
#include "progression/entrants/entrant.h"
#include "ui/common/ui_common.h"

#include <cstddef>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Turns posted events into one shown message at a time. onScreenMessage unpacks the record; handle
// filters it, then starts it, queues it or makes the current message leave. onPageUpdate moves the
// current message through appearing, holding and leaving by adding dt, and when leaving ends
// takeNext starts the head of the queue. handle and takeNext look only at index 0 for the best
// waiting message, so adding or removing an entry has to be followed by sortQueue.
const char* const kMessageChildren[OsdControlMessageBase::kChildren] = {"anim", "text", "wrong_way", "wrong_way_flash"};

// Cuts the text to 63 characters plus the terminator and turns null into an empty string; the "%s"
// keeps percent signs in the text from being read as formats.
void copyText(char (&out)[64], const char* text) { std::snprintf(out, sizeof(out), "%s", text != nullptr ? text : ""); }

const Entrant* entrantOfIndex(int32_t index) {
  EntrantsSystem* entrants = EntrantsSystem::get();
  // Negative indexes, such as the default parameter -1, are refused before the cast, which would
  // turn -1 into 4294967295.
  RaceEntrantSlot* slot = entrants != nullptr && index >= 0 ? entrants->getEntrant(static_cast<uint32_t>(index)) : nullptr;
  return slot != nullptr ? slot->asEntrant() : nullptr;
}

// The event as the race systems post it.
struct OsdOnScreenMessageData {
  MessageRecord header;
  const void* entrant;
  int32_t kind;
  uint8_t show;
  char text[64];
  int32_t parameter;
};
}  // namespace

// clang-format off
const OsdControlMessageBase::Kind OsdControlMessageBase::kKindTable[kKinds] = {
    {false, "lng_hud_msg_start", nullptr, 3, 3.0f, false, false},
    {true, "lng_hud_msg_getready", nullptr, 3, 1.0f, false, false},
    {true, "lng_hud_msg_finish", nullptr, 1, 3.0f, false, false},
    {true, "lng_hud_msg_wrongway", nullptr, 6, 1.0f, true, true},
    {true, "lng_hud_msg_finallap", nullptr, 2, 2.9f, false, true},
    {true, "lng_hud_msg_elimination_starting", nullptr, 2, 3.0f, false, true},
    {true, "lng_hud_msg_eliminated_you_male", "lng_hud_msg_eliminated_you_female", 1, 3.0f, false, false},
    {true, "lng_hud_msg_eliminated_other_male", "lng_hud_msg_eliminated_other_female", 3, 2.0f, false, true},
    {true, "lng_hud_msg_trophiesbanked", nullptr, 2, 1.5f, false, true},
    {true, "lng_hud_msg_nemesis", nullptr, 3, 3.0f, false, true},
    {true, "lng_hud_msg_corner_owned", nullptr, 2, 2.0f, false, true},
    {true, nullptr, nullptr, 4, 1.0f, false, true},
    {true, "lng_hud_msg_corner_approach", nullptr, 4, 1.0f, false, true},
    {true, "lng_hud_msg_corner_lost_male", "lng_hud_msg_corner_lost_female", 5, 1.5f, false, true},
    {true, "lng_hud_msg_corner_leftroute", nullptr, 3, 1.0f, false, true},
    {true, "lng_hud_msg_fuel_empty", nullptr, 3, 1.0f, false, true},
    {true, "lng_hud_msg_ghost_download", nullptr, 3, 1.0f, false, true},
    {true, "lng_hud_msg_ghost_download_success", nullptr, 3, 3.0f, false, false},
    {true, "lng_hud_msg_ghost_download_fail", nullptr, 3, 3.0f, false, false},
    {true, "lng_hud_timetrial_newrecord", nullptr, 2, 1.0f, false, true},
    {false, "lng_tut_accelerate", nullptr, 6, 1.0f, true, true},
    {false, "lng_tut_disablemotioncontrol", nullptr, 6, 1.0f, true, true},
    {false, "lng_tut_fire", nullptr, 6, 1.0f, true, true},
    {false, "lng_tut_repair", nullptr, 6, 1.0f, true, true},
    {false, "lng_hud_msg_reverse", nullptr, 6, 1.0f, true, true},
    {false, "lng_tut_racingline", nullptr, 6, 1.0f, true, true},
    {true, "lng_hud_catchup", nullptr, 6, 1.0f, true, true},
    {true, "lng_error_quorvel_offline_timetrial", nullptr, 1, 3.0f, false, false},
    {true, "lng_hud_host_noplayersleft", nullptr, 1, 3.0f, false, false},
    {false, "lng_tut_elimination_reset", nullptr, 6, 1.0f, true, true},
    {true, "lng_currency_not_enough_coins", nullptr, 2, 3.0f, false, true},
};
// clang-format on

OsdControlMessageBase::OsdControlMessageBase(KtIUIServices* provider)
    : OsdControlParts(provider, kTypeCode, kMessageChildren) {
  m_delegate.callback = MessageDelegate::Callback::fromMember(this, &OsdControlMessageBase::onScreenMessage);
}

// Withdraws the subscription while m_delegate, a member of this object, still exists. Inside a
// destructor the call resolves to this class's own version, not to an override.
OsdControlMessageBase::~OsdControlMessageBase() { onRaceFlowUninitialise(); }

void OsdControlMessageBase::onRaceFlowInitialise() {
  MessageSubscription list[1] = {{"OSDONSCREENMESSAGE", &m_delegate}};
  subscribeMessages(list, 1, true, "OsdControlMessageBase");
}

void OsdControlMessageBase::onRaceFlowUninitialise() {
  MessageSubscription list[1] = {{"OSDONSCREENMESSAGE", &m_delegate}};
  subscribeMessages(list, 1, false, "OsdControlMessageBase");
}

void OsdControlMessageBase::onPageReset() {
  m_cycle.state = OsdVisibilityCycle::kHidden;
  m_current = kNone;
  m_text[0] = m_payload[0] = '\0';
  m_parameter = -1;
  m_state = kNoMessage;
  m_hold = m_frame = 0.0f;
  for (Waiting& entry : m_queue) entry = Waiting{};
}

void OsdControlMessageBase::onScreenMessage(MessageRecord* record) {
  constexpr uint32_t kShowEnd = offsetof(OsdOnScreenMessageData, show) + 1;
  if (record == nullptr || record->size < kShowEnd) return;
  // Zeroed first, so a record that stops early leaves an empty text; the min below keeps a longer
  // record from writing past the struct.
  OsdOnScreenMessageData data{};
  std::memcpy(static_cast<void*>(&data), record, std::min<size_t>(record->size, sizeof(data)));
  // a sender with nothing more to say has no text and no parameter
  if (record->size < offsetof(OsdOnScreenMessageData, parameter) + sizeof(int32_t)) data.parameter = -1;
  data.text[sizeof(data.text) - 1] = '\0';
  handle(data.entrant, data.kind, data.show != 0, data.text, data.parameter);
}

// Stricter than the cycle of the touch controls: the grid start does not count as racing here.
bool OsdControlMessageBase::isRacing() const {
  const Entrant* entrant = target();
  return race().raceFlowState == OsdRaceState::kRaceRunning && entrant != nullptr && entrant->score.finished == 0;
}

bool OsdControlMessageBase::isWaiting(int32_t kind) const {
  for (const Waiting& entry : m_queue)
    if (entry.kind == kind) return true;
  return false;
}

bool OsdControlMessageBase::push(int32_t kind, const char* text, int32_t parameter) {
  for (Waiting& entry : m_queue) {
    if (entry.kind != kNone) continue;
    entry.kind = kind;
    // Copied because the caller's buffer may not outlive the call, such as the local record in
    // onScreenMessage.
    copyText(entry.text, text);
    entry.parameter = parameter;
    return true;
  }
  return false;
}

void OsdControlMessageBase::removeWaiting(int32_t kind) {
  for (Waiting& entry : m_queue)
    if (entry.kind == kind) entry = Waiting{};
}

void OsdControlMessageBase::sortQueue() {
  // neighbour passes until one changes nothing: free entries sink, lower priority values rise,
  // equal priorities keep their arrival order
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = 0; i + 1 < kQueue; ++i) {
      Waiting& a = m_queue[i];
      Waiting& b = m_queue[i + 1];
      if (b.kind == kNone) continue;
      // The strict comparison also ends the loop, since equal neighbours would otherwise swap on
      // every pass. Priorities 3, free, 2, 3 become 3, 2, 3, free after one pass and 2, 3, 3, free
      // after the second.
      if (a.kind == kNone || kKindTable[b.kind].priority < kKindTable[a.kind].priority) {
        std::swap(a, b);
        changed = true;
      }
    }
  }
}

void OsdControlMessageBase::handle(const void* entrant, int32_t kind, bool show, const char* text, int32_t parameter) {
  if (entrant == nullptr || entrant != static_cast<const void*>(target())) return;
  if (kind < 0 || kind >= kKinds || !kKindTable[kind].enabled) return;
  const Kind& row = kKindTable[kind];
  if (!show) {
    if (!row.persistent) return;
    if (m_current == kind && m_state != kNoMessage) leave();
    // A waiting copy must go too, or the message would come back after its sender had hidden it.
    removeWaiting(kind);
    sortQueue();
    return;
  }
  if (row.racingOnly && !isRacing()) return;
  if (m_state == kNoMessage) return start(kind, text, parameter);
  if (kind == m_current) {
    // a persistent message asked again while leaving comes back after it has left
    if (row.persistent && m_state == kLeaving && !isWaiting(kind)) {
      (void)push(m_current, m_payload, m_parameter);
      sortQueue();
    }
    return;
  }
  if (!isWaiting(kind)) {
    (void)push(kind, text, parameter);  // dropped when all ten wait
    sortQueue();
  }
  // A strictly better waiting message cuts the current one short. With kind 4 (priority 2) on
  // screen, kind 2 (priority 1) makes it leave, and kind 4 is not shown again because it is timed.
  // Had the persistent kind 3 (priority 6) been on screen, it would be queued again and return
  // later. Another priority 2 kind would just wait its turn.
  if (m_queue[0].kind != kNone && kKindTable[m_queue[0].kind].priority < kKindTable[m_current].priority) {
    leave();
    // leave() changes only the state and the hold time, so m_current and its payload can still be
    // read here. The payload is queued, not m_text, because start composes the wording again.
    if (kKindTable[m_current].persistent && !isWaiting(m_current)) (void)push(m_current, m_payload, m_parameter);
    sortQueue();
  }
}

void OsdControlMessageBase::start(int32_t kind, const char* text, int32_t parameter) {
  const Kind& row = kKindTable[kind];
  if (row.key == nullptr) return;
  m_current = kind;
  copyText(m_payload, text);
  m_parameter = parameter;
  m_state = kAppearing;
  m_hold = 0.0f;
  composeText(kind, m_payload, parameter);
  KtLog::outputArgs("GAME", "Hud: message %s shows\n", row.key);
}

void OsdControlMessageBase::composeText(int32_t kind, const char* payload, int32_t parameter) {
  const Kind& row = kKindTable[kind];
  // For these three kinds the parameter is an entrant index that selects the wording: kind 7 with
  // parameter 2 uses the female key if the entrant at index 2 has femaleVariant 1. For an index
  // that yields no entrant, the first key is used.
  const Entrant* about = kind == 6 || kind == 7 || kind == 13 ? entrantOfIndex(parameter) : nullptr;
  const char* key = about != nullptr && about->femaleVariant == 1 && row.femaleKey != nullptr ? row.femaleKey : row.key;
  const char* wording = UiCommon::localised(key);
  switch (kind) {
    case 7: case 9: case 16: case 17: case 18:
      UiCommon::substituteBrackets(wording, payload, m_text, sizeof(m_text));
      break;
    case 10: case 12: case 14:
      // In these kinds the payload is itself a localisation key, so it is translated before it
      // fills the brackets; the group above inserts it as it stands.
      UiCommon::substituteBrackets(wording, UiCommon::localised(payload), m_text, sizeof(m_text));
      break;
    case 13: {
      if (about == nullptr) {
        std::snprintf(m_text, sizeof(m_text), "%s", wording);
        break;
      }
      char name[32];
      about->getName(name, sizeof(name), true);
      UiCommon::substituteBracketsPair(wording, name, UiCommon::localised(payload), m_text, sizeof(m_text));
      break;
    }
    default: std::snprintf(m_text, sizeof(m_text), "%s", wording); break;
  }
}

void OsdControlMessageBase::takeNext() {
  if (!isRacing()) {
    // Racing-only kinds were checked on arrival, but the race may have ended for the viewed racer
    // while they waited, so they are dropped before the next one is chosen.
    for (Waiting& entry : m_queue)
      if (entry.kind != kNone && kKindTable[entry.kind].racingOnly) entry = Waiting{};
    sortQueue();
  }
  m_current = kNone;
  m_state = kNoMessage;
  m_hold = 0.0f;
  if (m_queue[0].kind == kNone) return;
  // Taken as a copy because its slot is cleared and the queue sorted before start reads the text.
  const Waiting head = m_queue[0];
  m_queue[0] = Waiting{};
  sortQueue();
  start(head.kind, head.text, head.parameter);
}

void OsdControlMessageBase::onPageUpdate(float dt) {
  const int32_t flow = race().raceFlowState;
  // Only the flow counts here, not the finished flag, so kinds that are not racing-only, such as
  // kind 2, can still show once the viewed racer has finished.
  m_cycle.step(flow == OsdRaceState::kRaceRunning, flow != OsdRaceState::kRaceRunning);
  setShown(m_cycle.visible() ? 1 : 0);
  if (!m_cycle.visible()) return;

  // Reached only while visible, so a hidden control stops the message's clock. Kind 2 started from
  // idle appears for about 0.42 seconds, holds at that frame for 3.0, then leaves over the 0.75 up
  // to kLeaveEnd, roughly 4.2 seconds in all.
  switch (m_state) {
    case kAppearing:
      m_frame += dt;
      if (m_frame >= kAppearEnd) m_frame = kAppearEnd, m_state = kHolding, m_hold = 0.0f;
      break;
    case kHolding: {
      const Kind& row = kKindTable[m_current];
      if (!row.persistent) {
        m_hold += dt;
        if (m_hold >= row.duration) leave();
      } else if (row.racingOnly && !isRacing()) {
        // The racer can finish while a persistent message is held; without this it would stay
        // until its sender hid it.
        leave();
      }
      break;
    }
    case kLeaving:
      m_frame += dt;
      if (m_frame >= kLeaveEnd) m_frame = kLeaveEnd, takeNext();
      break;
    default: m_frame = 0.0f; break;
  }
  const bool showing = m_state != kNoMessage;
  show(kAnim, showing);
  show(kText, showing);
  if (!showing) return;
  frame(kAnim, m_frame);
  text(kText, m_text);
}
