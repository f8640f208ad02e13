// UiAutomation: the developer's self-playing walk through the game for soak tests. A script of
// weighted steps names, per walk state, the menu page that must be up and the page and button
// to press; every 2 seconds one of the steps the pages offered is drawn, and the next poll of
// that button is answered "pressed". Progress goes to a dated log under KovaLogs.
#pragma once

#include "base/core/kt_string_ref.h"
#include "base/time/kt_random.h"
#include "ui/utils/async_file_logger.h"

#include <cstdint>

struct UiAutomationStep {
  int32_t fromState = 0;
  int32_t menuPage = 0;
  KtFixedString<64> pageName;  // empty: a step the update takes itself (button 0)
  int32_t buttonId = 0;        // -1: the page's list, any item
  float weight = 0.0f;
  int32_t toState = 0;
};

class UiAutomation {
public:
  static constexpr uint32_t kStepCapacity = 128;
  static constexpr uint32_t kCandidateCapacity = 32;
  static constexpr float kDrawInterval = 2.0f;

  // A developer switch: automation made while it is on runs (the sample race turns it on for a
  // race that plays itself). Off in the shipped configuration.
  static inline bool s_running = false;
  // A run that takes no input (no recorded touches, no console): its races play themselves.
  static inline bool s_unattended = false;
  // Whether the game plays by itself: the switch, or a running automation.
  static bool isRunning() { return s_running || (instance() != nullptr && instance()->running); }

  // Null before construction and after destruction.
  static UiAutomation* instance();
  // running is fixed for the object's life; when on, the log opens under
  // "<documents>/KovaLogs" (the folder made when missing; no log when it cannot be).
  explicit UiAutomation(bool running = s_running);
  ~UiAutomation();
  UiAutomation(const UiAutomation&) = delete;
  UiAutomation& operator=(const UiAutomation&) = delete;

  // Every frame: a draw every 2 s among this frame's candidates, then the step that needs no
  // button when it was drawn; the candidates start afresh.
  void update(float dt);
  // Button polls: 1 when the drawn step is this page's button (the walk moves on), else 0 and
  // the step is offered for the next draw. 0 without an automation or while it is off.
  static int32_t isPressed(const char* pageName, int32_t buttonId);
  // List polls: as isPressed with button -1.
  static int32_t isPressedNoButton(const char* pageName) { return isPressed(pageName, -1); }
  // printf-style entry in the log: a rule, the local time, the text, a rule. Nothing while off.
  static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

  uint32_t getStepCount() const { return stepCount; }
  const UiAutomationStep& getStep(uint32_t index) const { return steps[index]; }
  const char* getLogPath() const { return logger.path(); }

  bool running = false;
  UiAutomationStep steps[kStepCapacity];
  uint32_t stepCount = 0;
  const UiAutomationStep* candidates[kCandidateCapacity] = {};
  uint32_t candidateCount = 0;
  const UiAutomationStep* chosen = nullptr;
  bool pending = false;
  float timer = 0.0f;
  int32_t state = 0;
  ASyncFileLogger logger;
  KtRandom random;

private:
  int32_t query(const char* pageName, int32_t buttonId);
  void collectCandidates(const char* pageName, int32_t buttonId);
  bool matches(const UiAutomationStep& step, const char* pageName, int32_t buttonId) const;
  void addStep(int32_t fromState, int32_t menuPage, const char* pageName, int32_t buttonId, float weight, int32_t toState);
  void addScript();
  void openLog();
  void writeEntry(const char* text);
};
