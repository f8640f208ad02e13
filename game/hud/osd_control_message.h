// "message": the race's on-screen messages (final lap, wrong way, eliminations, corners and the
// rest) from a fixed table of kinds, one at a time by priority, the others waiting in a queue.
#pragma once

#include "framework/message_system.h"
#include "hud/osd_control_parts.h"

class OsdControlMessageBase : public OsdControlParts<4> {
public:
  static constexpr uint32_t kTypeCode = ktUITypeCode("OMSC");
  static constexpr int32_t kKinds = 31;
  static constexpr int32_t kQueue = 10;
  static constexpr int32_t kNone = -1;
  static constexpr float kAppearEnd = 0.4166667f;
  static constexpr float kLeaveEnd = 1.1666667f;
  enum Child : int32_t { kAnim, kText, kWrongWay, kWrongWayFlash };
  enum MessageState : int32_t { kNoMessage, kAppearing, kHolding, kLeaving };
  struct Kind {
    bool enabled;
    const char* key;        // null: the kind never shows
    const char* femaleKey;  // null: one wording
    int32_t priority;       // lower wins
    float duration;         // seconds; not used by persistent kinds
    bool persistent;        // stays until hidden
    bool racingOnly;        // only while the viewed racer still races
  };
  static const Kind kKindTable[kKinds];
  struct Waiting {
    int32_t kind = kNone;
    char text[64] = {};
    int32_t parameter = -1;
  };

  explicit OsdControlMessageBase(KtIUIServices* provider);
  ~OsdControlMessageBase() override;
  const char* getClassName() const override { return "OsdControlMessageBase"; }
  uint32_t getTypeCode() const override { return kTypeCode; }

  void onPageReset() override;
  void onPageUpdate(float dt) override;
  void onRaceFlowInitialise() override;
  void onRaceFlowUninitialise() override;
  void setDrawEnabled(bool secondScreen) override { maskForSecondScreen(secondScreen, 2); }

  // "OSDONSCREENMESSAGE": entrant, kind, show byte, text (64), parameter. A record that ends
  // after the show byte has no text and parameter -1; one without a show byte is refused.
  void onScreenMessage(MessageRecord* record);
  // The same event, already read.
  void handle(const void* entrant, int32_t kind, bool show, const char* text, int32_t parameter);

  int32_t getCurrentKind() const { return m_current; }
  int32_t getMessageState() const { return m_state; }
  using OsdControlParts<4>::getText;
  const char* getText() const { return m_text; }
  const Waiting& getWaiting(int32_t index) const { return m_queue[index]; }

private:
  bool isRacing() const;
  bool isWaiting(int32_t kind) const;
  // The first free entry takes the message; false when all ten are taken.
  bool push(int32_t kind, const char* text, int32_t parameter);
  void removeWaiting(int32_t kind);
  void sortQueue();
  void start(int32_t kind, const char* text, int32_t parameter);
  void composeText(int32_t kind, const char* payload, int32_t parameter);
  void takeNext();
  void leave() { m_state = kLeaving, m_hold = 0.0f; }

  OsdVisibilityCycle m_cycle;
  int32_t m_current = kNone;
  char m_text[1024] = {};
  char m_payload[64] = {};
  int32_t m_parameter = -1;
  int32_t m_state = kNoMessage;
  float m_hold = 0.0f;
  float m_frame = 0.0f;
  Waiting m_queue[kQueue];
  MessageDelegate m_delegate;
};
