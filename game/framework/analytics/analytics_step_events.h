// The tutorial-step tree's leaves: the report each step sends ("TUT_V4_..." with "IsSkipped" and,
// unless skipped, the step's own values) and the step node that sends it once per installation.
#pragma once

#include "analytics_field_event.h"
#include "analytics_tree.h"

#include <cstdint>

class Player;

// A step's report, built on the stack for one send. The step's values follow "IsSkipped" only
// when the step was reached; a step report never carries a SubEventID.
class AnalyticsStepEvent final : public AnalyticsEvent {
public:
  static constexpr uint32_t kMaxValues = 8;
  AnalyticsStepEvent(uint32_t step, bool skipped) : m_step(step), m_skipped(skipped) {}
  const char* name() const override;
  bool appendParams(char* dst, char* end, const char* subEventId) const override;
  uint32_t stepId() const { return m_step; }
  // The step's saved done flag.
  bool isDone() const;
  void markDone() const;
  // Fills the values from the game's state (and the trigger's data) and sends the report; the
  // first full race sends it with its two companion events.
  void fire(const void* data);
  // The step's condition on its trigger; true for steps without one.
  bool accepts(const void* data) const;
  // Whether the step applies its condition to a trigger without data as well.
  bool checksWithoutData() const;

private:
  void add(const AnalyticsField& field) {
    if (m_count < kMaxValues) m_values[m_count++] = field;
  }
  void addCommon();
  void fireFirstRaceComplete(Player* player);
  uint32_t m_step;
  bool m_skipped;
  AnalyticsField m_values[kMaxValues] = {};
  uint32_t m_count = 0;
  char m_text[24] = {};  // the control-scheme text of the steps that report it
};

// Step n of the tree: reports its event once per installation (the saved done flag) and once per
// run (the done byte).
class AnalyticsTutorialStep final : public AnalyticsStepNode {
public:
  AnalyticsTutorialStep(int32_t trigger, uint32_t step) : AnalyticsStepNode(trigger), m_step(step) {}
  void fire(const void* data) override;
  void skip() override;
  int32_t stepId() const override { return static_cast<int32_t>(m_step); }
  bool accepts(const void* data) const override;
  void restore() override;

private:
  uint32_t m_step;
};
