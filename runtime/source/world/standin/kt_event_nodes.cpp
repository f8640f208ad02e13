// The stand-in event-node registry, set-up and signal context.
#include "world/standin/kt_event_nodes.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"

#include <cstring>

// Holds a bounded table of node factories found by type name, and the ports a node declares while
// it is being set up. Port names are reduced to djb2 hashes when they are added, and later lookups
// by hash give back the stored offset or id, or -1 when nothing matches. A handler bound to an
// input is run by signal, which passes it a context that can collect the ids of fired outputs.
KtEventNodeFactory::KtEventNodeFactory(const char* name) { std::strncpy(typeName, name, sizeof(typeName) - 1); }

KtErrorCode KtEventNodeRegistry::registerFactory(KtEventNodeFactory* factory, KtIAllocPool* allocator) {
  KT_FAIL_IF(factory == nullptr, KtErr::kInvalid, "event nodes: no factory");
  if (find(factory->typeName) != nullptr) return KtError::setLast(KtErr::kAlreadyExists);
  KT_FAIL_IF(m_count == kCapacity, KtErr::kNoRoom, "event nodes: registry full at %u types", kCapacity);
  factory->allocator = allocator;
  m_factories[m_count++] = factory;
  return 0;
}

// Compares at most 16 characters, so two names that agree in their first 16 count as the same
// type.
KtEventNodeFactory* KtEventNodeRegistry::find(const char* typeName) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (std::strncmp(m_factories[i]->typeName, typeName, 16) == 0) return m_factories[i];
  return nullptr;
}

KtErrorCode KtEventSignalContext::fireOutput(const int32_t* outputId) {
  // Firing through a null pointer or an id of -1 succeeds and records nothing.
  if (outputId == nullptr || *outputId == -1) return 0;
  if (m_count == kMaxFired) return KtError::setLast(KtErr::kNoMemory);
  m_fired[m_count++] = *outputId;
  return 0;
}

void KtEventNodeSetup::addInput(const char* name) {
  if (m_inputCount < kMaxPorts) m_inputs[m_inputCount++] = Port{KtHash::djb2(name), -1};
}

void KtEventNodeSetup::addOutput(const char* name, int32_t id) {
  if (m_outputCount < kMaxPorts) m_outputs[m_outputCount++] = Port{KtHash::djb2(name), id};
}

void KtEventNodeSetup::addData(const char* name, int32_t offset) {
  if (m_dataCount < kMaxPorts) m_dataPorts[m_dataCount++] = Port{KtHash::djb2(name), offset};
}

int32_t KtEventNodeSetup::bindInput(uint32_t nameHash, const KtEventInputHandler& handler) {
  for (uint32_t i = 0; i < m_inputCount; ++i)
    if (m_inputs[i].hash == nameHash) {
      // The handler shares its index with the input port, and that index is what the caller gets
      // back. Binding again replaces the handler.
      m_handlers[i] = handler;
      return static_cast<int32_t>(i);
    }
  return -1;
}

int32_t KtEventNodeSetup::findDataOffset(uint32_t nameHash) const {
  for (uint32_t i = 0; i < m_dataCount; ++i)
    if (m_dataPorts[i].hash == nameHash) return m_dataPorts[i].value;
  return -1;
}

int32_t KtEventNodeSetup::findOutputId(uint32_t nameHash) const {
  for (uint32_t i = 0; i < m_outputCount; ++i)
    if (m_outputs[i].hash == nameHash) return m_outputs[i].value;
  return -1;
}

void KtEventNodeSetup::signal(uint32_t nameHash, KtEventSignalContext& context) {
  for (uint32_t i = 0; i < m_inputCount; ++i)
    if (m_inputs[i].hash == nameHash && !m_handlers[i].isEmpty()) m_handlers[i](context);
}
