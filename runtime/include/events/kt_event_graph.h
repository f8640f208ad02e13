// Event-graph templates (a value package and a connection table) and their live instances.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/value/kt_value_package.h"
#include "events/kt_event_node.h"
#include "events/kt_event_signal_context.h"

#include <cstdint>

class KtIAllocPool;

struct KtEventGraphTemplate {
  const uint32_t* connections = nullptr;
  uint32_t connectionWords = 0;  // words from the table to the end of the asset's block
  KtValuePackage package;
  KtEventNodeRegistry* registry = nullptr;

  // Binds the package and places the table, then checks every count, offset and id a graph
  // build reads, so a built graph never reads or writes outside its blocks. 14 (logged) for a
  // malformed template, 2 for a node class the registry lacks.
  [[nodiscard]] KtErrorCode bind(uint8_t* data, uint32_t size, uint32_t tableOffset, KtEventNodeRegistry* nodes);
  [[nodiscard]] KtErrorCode validate() const;
};

class KtEventGraphInstance {
public:
  KtEventGraphInstance(KtIAllocPool* pool, const KtEventGraphTemplate* graph);
  ~KtEventGraphInstance() { (void)uninitialise(); }
  KtEventGraphInstance(const KtEventGraphInstance&) = delete;
  KtEventGraphInstance& operator=(const KtEventGraphInstance&) = delete;

  [[nodiscard]] KtErrorCode initialise();
  KtErrorCode uninitialise();

  KtEventSignalContext& getContext() { return m_context; }
  uint8_t* getData() const { return m_data; }
  uint32_t getNodeCount() const { return m_nodeCount; }
  KtEventNode* getNode(uint32_t index) const { return index < m_nodeCount ? m_nodes[index] : nullptr; }

private:
  KtIAllocPool* m_pool;
  const KtEventGraphTemplate* m_template;
  KtEventSignalContext m_context;
  KtEventNode** m_nodes = nullptr;
  uint32_t m_nodeCount = 0;
  uint8_t* m_data = nullptr;
  bool m_built = false;
};

class KtEventGraphManager {
public:
  explicit KtEventGraphManager(KtIAllocPool* pool);
  ~KtEventGraphManager();
  // Null (the failure recorded) when the graph cannot be built.
  KtEventGraphInstance* createInstance(const KtEventGraphTemplate* graph);
  // 2 when the instance is not listed.
  KtErrorCode destroyInstance(KtEventGraphInstance* instance);
  KtErrorCode propagateAll();
  // Rebuilds every graph: nodes made again, variables reset, start nodes fired again, queued
  // outputs dropped.
  KtErrorCode restartAll();
  uint32_t count() const { return m_instances.count(); }
  KtEventGraphInstance* at(uint32_t index) const { return m_instances[index]; }

private:
  KtIAllocPool* m_pool;
  KtVector<KtEventGraphInstance*> m_instances;
};
