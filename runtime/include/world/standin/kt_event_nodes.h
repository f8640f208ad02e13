// Stand-ins for the logic layer's event graphs: node classes registered by 16-character type
// name, a node set-up that binds inputs and finds outputs and data by name hash, and the
// signal context outputs are fired into. Enough to run nodes; the logic layer replaces them.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/core/kt_error.h"

#include <cstdint>

class KtEventNodeSetup;
class KtEventSignalContext;
class KtIAllocPool;

class KtEventNode {
public:
  virtual ~KtEventNode() = default;
  virtual const char* getType() const = 0;
  virtual KtErrorCode bind(KtEventNodeSetup& setup) = 0;
  virtual void onGraphStart(KtEventSignalContext&) {}
};

// One per node class; the registry keys it by its type name.
class KtEventNodeFactory {
public:
  explicit KtEventNodeFactory(const char* typeName);
  virtual ~KtEventNodeFactory() = default;
  virtual KtEventNode* createNode() = 0;
  virtual void destroyNode(KtEventNode* node) = 0;
  KtIAllocPool* allocator = nullptr;
  char typeName[16] = {};
};

class KtEventNodeRegistry {
public:
  static constexpr uint32_t kCapacity = 28;
  // Sets the allocator and enters the factory; 28 when full, 17 for a name taken.
  [[nodiscard]] KtErrorCode registerFactory(KtEventNodeFactory* factory, KtIAllocPool* allocator);
  KtEventNodeFactory* find(const char* typeName) const;
  uint32_t count() const { return m_count; }

private:
  KtEventNodeFactory* m_factories[kCapacity] = {};
  uint32_t m_count = 0;
};

// Fired outputs of one propagation.
class KtEventSignalContext {
public:
  static constexpr uint32_t kMaxFired = 32;
  // -1 is ignored; 12 when the list is full.
  KtErrorCode fireOutput(const int32_t* outputId);
  uint32_t firedCount() const { return m_count; }
  int32_t fired(uint32_t i) const { return m_fired[i]; }

private:
  int32_t m_fired[kMaxFired] = {};
  uint32_t m_count = 0;
};

using KtEventInputHandler = KtDelegate<void(KtEventSignalContext&)>;

// The template of one node in a graph: its named inputs, outputs and data variables.
class KtEventNodeSetup {
public:
  static constexpr uint32_t kMaxPorts = 8;
  struct Port {
    uint32_t hash;
    int32_t value;  // output id or data offset
  };
  // The template's side, as a graph loader would fill it.
  void addInput(const char* name);
  void addOutput(const char* name, int32_t id);
  void addData(const char* name, int32_t offset);
  void setInstanceData(uint8_t* base) { m_data = base; }

  // The input's id, -1 (nothing stored) when the template has no such input.
  int32_t bindInput(uint32_t nameHash, const KtEventInputHandler& handler);
  int32_t findDataOffset(uint32_t nameHash) const;
  int32_t findOutputId(uint32_t nameHash) const;
  uint8_t* instanceData() const { return m_data; }
  // Runs the handler bound to the input of that name, when there is one.
  void signal(uint32_t nameHash, KtEventSignalContext& context);

private:
  Port m_inputs[kMaxPorts] = {};
  KtEventInputHandler m_handlers[kMaxPorts];
  Port m_outputs[kMaxPorts] = {};
  Port m_dataPorts[kMaxPorts] = {};
  uint32_t m_inputCount = 0, m_outputCount = 0, m_dataCount = 0;
  uint8_t* m_data = nullptr;
};
