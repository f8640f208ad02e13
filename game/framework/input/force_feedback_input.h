// What force feedback needs of the engine's input side: the players' input assignments, their
// changes, and the motor levels of a device. The stand-in records the levels it is given until
// the input module hands force feedback its own input system.
#pragma once

#include "base/containers/kt_delegate.h"
#include "logic/input/kt_input_control_id.h"

#include <cstdint>

class ForceFeedbackInput {
public:
  // (event kind, 1 for a connection; control id)
  using AssignmentListener = KtDelegate<void(int32_t, const KtInputControlId&)>;

  virtual ~ForceFeedbackInput() = default;
  virtual void addAssignmentListener(const AssignmentListener& listener) = 0;
  virtual void removeAssignmentListener(const AssignmentListener& listener) = 0;
  // In the input module's assignment order.
  virtual uint32_t getAssignmentCount() const = 0;
  virtual KtInputControlId getAssignment(uint32_t index) const = 0;
  virtual bool isControlConnected(const KtInputControlId& id) const = 0;
  virtual void setMotorLevels(const KtInputControlId& id, float low, float high) = 0;
};

// Up to five assignments set by hand; remembers the last levels per assignment and how many
// times levels were sent.
class ForceFeedbackInputStandIn : public ForceFeedbackInput {
public:
  static constexpr uint32_t kMaxAssignments = 8;
  struct Levels {
    float low = -1.0f;
    float high = -1.0f;
    uint32_t sends = 0;
  };

  void addAssignmentListener(const AssignmentListener& listener) override { m_listener = listener; }
  void removeAssignmentListener(const AssignmentListener&) override { m_listener = AssignmentListener(); }
  uint32_t getAssignmentCount() const override { return m_count; }
  KtInputControlId getAssignment(uint32_t index) const override {
    return index < m_count ? m_assignments[index] : KtInputControlId{};
  }
  bool isControlConnected(const KtInputControlId& id) const override { return id.isValid(); }
  void setMotorLevels(const KtInputControlId& id, float low, float high) override;

  // Appends an assignment (ignored past kMaxAssignments) and tells the listener of the event.
  void assign(const KtInputControlId& id, int32_t eventKind = 1);
  const Levels& getLevels(uint32_t index) const { return m_levels[index < kMaxAssignments ? index : 0]; }
  bool hasListener() const { return !m_listener.isEmpty(); }
  void tell(int32_t eventKind, const KtInputControlId& id) {
    if (!m_listener.isEmpty()) m_listener(eventKind, id);
  }

private:
  KtInputControlId m_assignments[kMaxAssignments];
  Levels m_levels[kMaxAssignments];
  uint32_t m_count = 0;
  AssignmentListener m_listener;
};
