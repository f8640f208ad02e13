// The tutorial-step tree: sequences of groups, step lists taken strictly in order, optional
// wrappers a later trigger may pass over (their unfinished steps then report as skipped).
// Every node is allocated from the dispatcher's pool; a node owns its children.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtIAllocPool;

// A leaf: the trigger id it answers to and whether it has fired in this run.
class AnalyticsStepNode {
public:
  explicit AnalyticsStepNode(int32_t trigger) : triggerId(trigger) {}
  virtual ~AnalyticsStepNode() = default;
  // Reports the step (IsSkipped "N") unless it already reported; marks it done.
  virtual void fire(const void* data) = 0;
  // The same with IsSkipped "Y".
  virtual void skip() = 0;
  virtual int32_t stepId() const = 0;
  virtual bool accepts(const void* data) const = 0;
  // Done byte := the step's saved done flag.
  virtual void restore() = 0;
  virtual void reset() { done = 0; }

  int32_t triggerId;
  uint8_t done = 0;
};

class AnalyticsNode {
public:
  enum State : int32_t { kIdle = 0, kActive = 1, kCancelled = 2, kClosed = 3, kComplete = 5 };
  virtual ~AnalyticsNode() = default;
  virtual bool wantsTrigger(int32_t trigger, const void* data) const = 0;
  virtual State onTrigger(int32_t trigger, const void* data) = 0;
  virtual State cancel() = 0;
  virtual State close(bool reportSkipped) = 0;
  virtual State start() = 0;
  virtual bool isOptional() const { return false; }
  virtual void reset() = 0;
  virtual State restore() = 0;

  bool isFinished() const { return state == kCancelled || state == kClosed || state == kComplete; }
  State state = kIdle;
};

class AnalyticsSequenceNode final : public AnalyticsNode {
public:
  explicit AnalyticsSequenceNode(KtIAllocPool* pool);
  ~AnalyticsSequenceNode() override;
  // Takes ownership; 12 when the list cannot grow (the child is then the caller's).
  [[nodiscard]] KtErrorCode add(AnalyticsNode* child);
  bool wantsTrigger(int32_t trigger, const void* data) const override;
  State onTrigger(int32_t trigger, const void* data) override;
  State cancel() override;
  State close(bool reportSkipped) override;
  State start() override;
  bool isOptional() const override;
  void reset() override;
  State restore() override;
  uint32_t current() const { return m_current; }

private:
  // Starts children from the current one, stopping after the first that is not optional or at a
  // finished one.
  void startFromCurrent();
  KtIAllocPool* m_pool;
  KtVector<AnalyticsNode*> m_children;
  uint32_t m_current = 0;
};

class AnalyticsStepListNode final : public AnalyticsNode {
public:
  explicit AnalyticsStepListNode(KtIAllocPool* pool);
  ~AnalyticsStepListNode() override;
  [[nodiscard]] KtErrorCode add(AnalyticsStepNode* step);
  bool wantsTrigger(int32_t trigger, const void* data) const override;
  State onTrigger(int32_t trigger, const void* data) override;
  State cancel() override;
  State close(bool reportSkipped) override;
  State start() override;
  void reset() override;
  State restore() override;
  uint32_t current() const { return m_current; }

private:
  KtIAllocPool* m_pool;
  KtVector<AnalyticsStepNode*> m_steps;
  uint32_t m_current = 0;
};

class AnalyticsOptionalNode final : public AnalyticsNode {
public:
  explicit AnalyticsOptionalNode(KtIAllocPool* pool) : m_pool(pool) {}
  ~AnalyticsOptionalNode() override;
  // Set once: a second child is ignored (and stays the caller's); false then.
  bool setChild(AnalyticsNode* child);
  bool wantsTrigger(int32_t trigger, const void* data) const override;
  State onTrigger(int32_t trigger, const void* data) override;
  State cancel() override;
  State close(bool reportSkipped) override;
  State start() override;
  bool isOptional() const override { return true; }
  void reset() override;
  State restore() override;

private:
  KtIAllocPool* m_pool;
  AnalyticsNode* m_child = nullptr;
};

// The roots, in the order they were added; one per process.
class AnalyticsTriggerDispatcher {
public:
  explicit AnalyticsTriggerDispatcher(KtIAllocPool* pool);
  ~AnalyticsTriggerDispatcher();
  AnalyticsTriggerDispatcher(const AnalyticsTriggerDispatcher&) = delete;
  AnalyticsTriggerDispatcher& operator=(const AnalyticsTriggerDispatcher&) = delete;
  static AnalyticsTriggerDispatcher* get();

  // Takes ownership; 12 when the list cannot grow (the node is then the caller's).
  [[nodiscard]] KtErrorCode addRoot(AnalyticsNode* node);
  void post(int32_t trigger, const void* data);
  void resetAll();
  void restoreAll();
  void startAll();
  uint32_t rootCount() const { return m_roots.count(); }
  AnalyticsNode* root(uint32_t index) { return m_roots[index]; }
  KtIAllocPool* pool() const { return m_pool; }

private:
  KtIAllocPool* m_pool;
  KtVector<AnalyticsNode*> m_roots;
};
