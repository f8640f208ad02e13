// A graph built from a builder's image over a node registry, its instance made by a manager and
// destroyed with this object (the image and the template outlive it).
#pragma once

#include "events/kt_event_graph_builder.h"
#include "events/kt_event_graph.h"

class KtTestEventGraph {
public:
  KtTestEventGraph(KtEventGraphBuilder& builder, KtEventNodeRegistry* registry, KtEventGraphManager& manager)
      : m_manager(manager), m_image(builder.build()) {
    code = graph.bind(m_image.data.data(), uint32_t(m_image.data.size()), m_image.tableOffset, registry);
    if (code == 0) instance = manager.createInstance(&graph);
  }
  ~KtTestEventGraph() {
    if (instance != nullptr) (void)m_manager.destroyInstance(instance);
  }
  KtTestEventGraph(const KtTestEventGraph&) = delete;
  KtTestEventGraph& operator=(const KtTestEventGraph&) = delete;

  uint8_t* data(int32_t offset) const { return instance->getData() + offset; }
  KtErrorCode propagate() { return instance->getContext().propagate(); }

  KtErrorCode code = 0;
  KtEventGraphTemplate graph;
  KtEventGraphInstance* instance = nullptr;

private:
  KtEventGraphManager& m_manager;
  KtEventGraphBuilder::Image m_image;
};
