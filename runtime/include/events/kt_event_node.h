// Event-graph nodes: the node base, the per-class factory, the registry factories are found in by
// class short name, and the set-up record a node binds its ports with.
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/core/kt_error.h"
#include "base/value/kt_value_package.h"
#include "events/kt_event_signal_context.h"

#include "base/core/memory/kt_pool_new.h"

#include <cstdint>
#include <cstring>
#include <tuple>

class KtEventNodeSetup;
class KtIAllocPool;

// A value in a graph's data block. Templates place values at any byte offset, so reads and
// writes go through memcpy; an unbound port is empty and reads as nothing.
template <class T>
class KtDataPort {
public:
  KtDataPort() = default;
  explicit KtDataPort(uint8_t* at) : m_at(at) {}
  explicit operator bool() const { return m_at != nullptr; }
  T get() const {
    T value;
    std::memcpy(&value, m_at, sizeof(T));
    return value;
  }
  void set(const T& value) const { std::memcpy(m_at, &value, sizeof(T)); }
  uint8_t* address() const { return m_at; }

private:
  uint8_t* m_at = nullptr;
};

class KtEventNode {
public:
  virtual ~KtEventNode() = default;
  virtual const char* getType() const = 0;
  virtual int32_t query() const { return 0; }
  // Connects inputs and looks up outputs and data; a non-zero result stops the graph's build.
  [[nodiscard]] virtual KtErrorCode bind(KtEventNodeSetup& setup) = 0;
  [[nodiscard]] virtual KtErrorCode unbind() { return 0; }
  // Once on every node after all nodes of a graph are bound.
  virtual void onGraphStart(KtEventSignalContext*) {}
};

// One per node class, registered by the module owning the class.
class KtEventNodeFactory {
public:
  explicit KtEventNodeFactory(const char* name);
  virtual ~KtEventNodeFactory() = default;
  // Null when the pool is exhausted.
  virtual KtEventNode* createNode(KtEventSignalContext* context) = 0;
  // Null is ignored.
  virtual KtErrorCode destroyNode(KtEventNode* node);
  virtual KtErrorCode onNodeCreated(KtEventNode*) { return 0; }
  virtual KtErrorCode onNodeDestroyed(KtEventNode*) { return 0; }
  const char* getName() const { return m_name; }

  KtIAllocPool* createArg = nullptr;

protected:
  char m_name[16] = {};
};

// The node as its factory's class N; null, with 22 reported, for a node of another class.
template <class N>
N* ktEventNodeAs(KtEventNode* node) {
  N* as = dynamic_cast<N*>(node);
  if (as == nullptr) (void)KT_FAIL(KtErr::kInvalid, "event nodes: a node of another class than its factory's");
  return as;
}

// The usual factory: nodes of class N built from createArg with the constructor arguments given
// at registration.
template <class N, class... Args>
class KtEventNodeFactoryOf : public KtEventNodeFactory {
public:
  KtEventNodeFactoryOf(const char* name, Args... args) : KtEventNodeFactory(name), m_args{args...} {}
  KtEventNode* createNode(KtEventSignalContext*) override {
    return std::apply([this](Args... a) -> KtEventNode* { return ktPoolNew<N>(createArg, a...); }, m_args);
  }

private:
  std::tuple<Args...> m_args;
};

class KtEventNodeRegistry {
public:
  static constexpr uint32_t kMaxFactories = 65535;
  explicit KtEventNodeRegistry(KtIAllocPool* pool);
  // Stores createArg in the factory; 17 when the name is taken (the first stays), 28 when full.
  [[nodiscard]] KtErrorCode registerFactory(KtEventNodeFactory* factory, KtIAllocPool* createArg);
  // name: the class short name, at most 15 characters compared.
  KtEventNodeFactory* findFactory(const char* name) const;
  void unregisterFactory(KtEventNodeFactory* factory);
  uint32_t count() const { return m_map.count(); }

private:
  mutable KtHashMap<const char*, KtEventNodeFactory*> m_map;
};

// Valid only during bind: a node's port tables in the graph's value package, the graph's signal
// context and data block. Ports are looked up by djb2 hash of their names.
class KtEventNodeSetup {
public:
  struct Port {
    const char* name;
    int32_t id;
  };
  KtEventNodeSetup(const KtValuePackage* package, KtValuePackageSection node, KtEventSignalContext* context,
                   uint8_t* dataBase, uint32_t dataSize);

  uint32_t getInputCount() const { return m_inputCount; }
  uint32_t getOutputCount() const { return m_outputCount; }
  Port getInput(uint32_t index) const;
  Port getOutput(uint32_t index) const;
  int32_t findInputId(uint32_t hash) const { return findPort(m_inputNames, m_inputIds, m_inputCount, hash); }
  int32_t findOutputId(uint32_t hash) const { return findPort(m_outputNames, m_outputIds, m_outputCount, hash); }
  int32_t findDataOffset(uint32_t hash) const { return findPort(m_dataNames, m_dataIds, m_dataCount, hash); }
  // The value's address, null when the graph leaves the port unbound.
  template <class T>
  T* findData(uint32_t hash) const {
    const int32_t offset = findDataOffset(hash);
    return offset < 0 ? nullptr : reinterpret_cast<T*>(m_dataBase + offset);
  }
  // The data port of that name, empty when the graph leaves it unbound.
  template <class T>
  KtDataPort<T> findPort(uint32_t hash) const {
    const int32_t offset = findDataOffset(hash);
    return offset < 0 ? KtDataPort<T>() : KtDataPort<T>(m_dataBase + offset);
  }
  // Stores the handler in the input's slot; the input id, -1 (nothing stored) when unknown.
  int32_t bindInput(uint32_t hash, const KtEventInputHandler& handler);
  void bindInputById(int32_t id, const KtEventInputHandler& handler);
  KtErrorCode fireOutput(int32_t id) { return m_context->fireOutput(id); }
  KtErrorCode fireOutputNow(int32_t id);

  // The node record's per-node constants ("values"); section null when absent.
  KtValuePackageSection getValues() const;
  const KtValuePackage* getPackage() const { return m_package; }
  KtValuePackageSection getNode() const { return m_node; }
  KtEventSignalContext* getContext() const { return m_context; }
  uint8_t* getDataBase() const { return m_dataBase; }
  uint32_t getDataSize() const { return m_dataSize; }

private:
  int32_t findPort(const KtValuePackageSection& names, const KtValuePackageSection& ids, uint32_t count,
                   uint32_t hash) const;
  const char* portName(const KtValuePackageSection& names, uint32_t index) const;
  int32_t portId(const KtValuePackageSection& ids, uint32_t index) const;

  const KtValuePackage* m_package;
  KtValuePackageSection m_node;
  KtEventSignalContext* m_context;
  uint8_t* m_dataBase;
  uint32_t m_dataSize;
  KtValuePackageSection m_inputNames, m_inputIds, m_outputNames, m_outputIds, m_dataNames, m_dataIds;
  uint32_t m_inputCount = 0, m_outputCount = 0, m_dataCount = 0;
};
