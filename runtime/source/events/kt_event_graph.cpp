/*
 * Builds running event graphs from value packages. A template's bind opens the package, locates
 * the connection table in the same block and checks counts, offsets and ids. An instance's
 * initialise repeats that check, constructs the variables in one data block, creates nodes through
 * factories looked up by name, and then starts them. Its uninitialise walks factories and nodes in
 * the same order, so an index into m_nodes means the same node in both. The manager owns the
 * instances and creates, propagates, restarts and destroys them. Templates are borrowed and must
 * outlive their instances, which read the package again during teardown.
 */
#include "events/kt_event_graph.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"

#include <cstring>

namespace {
// Data ports name an offset; a node's value may run a little past it, so the block has slack.
constexpr uint32_t kDataSlack = 64;

KtErrorCode malformed(const char* what) {
  return KT_FAIL(KtErr::kMissingObject, "event graph: malformed template (%s)", what);
}

// A handle's top byte names its type bucket; bucket 0 holds strings, and kPresent marks a nested
// section, so both are refused. Any 4-byte type is accepted whatever its sign: a stored -1 reads
// as 0xFFFFFFFF, which the size limits in validate reject.
bool readU32(const KtValuePackage& package, const KtValuePackageSection& dict, const char* name, uint32_t& out) {
  uint32_t handle = 0;
  if (KtValuePackage::findHandleByName(dict, KtShortName(name), handle) != 0) return false;
  if ((handle & KtValuePackage::kPresent) != 0 || handle >> 24 == 0) return false;
  const KtValueType* kind = package.getBucketType(handle >> 24);
  return kind != nullptr && kind->getSize() == 4 && package.copyValue(handle, &out, 4) == 0;
}

bool readI32Item(const KtValuePackage& package, const KtValuePackageSection& list, uint32_t index, int32_t& out) {
  uint32_t handle = 0;
  if (KtValuePackage::getListHandle(list, index, handle) != 0) return false;
  if ((handle & KtValuePackage::kPresent) != 0 || handle >> 24 == 0) return false;
  const KtValueType* kind = package.getBucketType(handle >> 24);
  return kind != nullptr && kind->getSize() == 4 && package.copyValue(handle, &out, 4) == 0;
}

// A named list (or dictionary when dict) of a dictionary; section null when absent.
KtValuePackageSection named(const KtValuePackage& package, const KtValuePackageSection& dict, const char* name,
                            bool dictionary = false) {
  uint32_t word = 0;
  KtValuePackageSection out;
  if (dict.section == nullptr || KtValuePackage::findHandleByName(dict, KtShortName(name), word) != 0) return out;
  const KtValuePackageSection view = package.openSection(word);
  const KtErrorCode code = dictionary ? KtValuePackage::getIdSection(view, out)
                                      : KtValuePackage::getItemListSection(view, out);
  return code == 0 ? out : KtValuePackageSection{};
}

// An empty view comes back when the index has no entry or the entry is not a nested section.
KtValuePackageSection item(const KtValuePackage& package, const KtValuePackageSection& list, uint32_t index) {
  uint32_t word = 0;
  KtValuePackageSection out;
  if (KtValuePackage::getListHandle(list, index, word) != 0 || (word & KtValuePackage::kPresent) == 0) return out;
  return KtValuePackage::getIdSection(package.openSection(word), out) == 0 ? out : KtValuePackageSection{};
}

// An absent list counts as 0, so loops over optional lists simply do not run.
uint32_t count(const KtValuePackageSection& s) { return s.section != nullptr ? KtValuePackage::getCount(s) : 0; }

KtValuePackageSection rootOf(const KtValuePackage& package) {
  KtValuePackageSection root;
  return KtValuePackage::getIdSection(package.root(), root) == 0 ? root : KtValuePackageSection{};
}

// Names live in bucket 0, and the + 1 steps over the byte in front of the characters. The copy is
// bounded to 16 bytes, so a longer name is looked up in its shortened form. On failure out is an
// empty string.
bool factoryName(const KtValuePackage& package, const KtValuePackageSection& factory, char (&out)[16]) {
  uint32_t handle = 0;
  std::memset(out, 0, sizeof(out));
  if (KtValuePackage::findHandleByName(factory, KtShortName("name"), handle) != 0) return false;
  if ((handle & KtValuePackage::kPresent) != 0 || handle >> 24 != 0) return false;
  (void)KtString::copyBounded(out, reinterpret_cast<const char*>(package.getBucketData(0) + (handle & 0xFFFFFFu) + 1),
                              sizeof(out));
  return true;
}

// Bucket 0 values are strings and use the "sstring" type; others take their bucket's type. Null
// means a nested section or an unknown bucket.
const KtValueType* variableType(const KtValuePackage& package, uint32_t handle) {
  if ((handle & KtValuePackage::kPresent) != 0) return nullptr;
  return handle >> 24 == 0 ? KtValueType::findByName(KtShortName("sstring")) : package.getBucketType(handle >> 24);
}

// Copies a visited value into the data block as the variable's stored form.
class CopyOutVisitor final : public KtValueVisitor {
public:
  CopyOutVisitor(const KtValueType* type, void* destination) : m_type(type), m_destination(destination) {}
  const KtValueType* getType() const override { return m_type; }
  void visit(KtValue& value) override { m_type->copyOut(m_destination, value); }

private:
  const KtValueType* m_type;
  void* m_destination;
};
} // namespace

// connections points into data without a copy, so the block must outlive the template. The
// registry is stored before the checks because validate looks up the node classes in it.
KtErrorCode KtEventGraphTemplate::bind(uint8_t* data, uint32_t size, uint32_t tableOffset,
                                       KtEventNodeRegistry* nodes) {
  registry = nodes;
  KT_FAIL_IF(data == nullptr, KtErr::kMissingObject, "event graph: no data block");
  if (KtErrorCode code = package.bind(data, size)) return KT_FAIL(code, "event graph: not a value package");
  KT_FAIL_IF(tableOffset % 4 != 0 || tableOffset >= size || reinterpret_cast<uintptr_t>(data) % 4 != 0,
             KtErr::kMissingObject, "event graph: connection table offset %u outside the %u-byte block",
             tableOffset, size);
  connections = reinterpret_cast<const uint32_t*>(data + tableOffset);
  // Counts whole words: a 1030-byte block with the table at 1000 has 30 / 4 = 7, and the last two
  // bytes are ignored.
  connectionWords = (size - tableOffset) / 4;
  return validate();
}

// Changes nothing, so initialise can run it again. A structural fault returns at once, while an
// unregistered node class is logged and the walk goes on, so one run names the missing classes
// together.
KtErrorCode KtEventGraphTemplate::validate() const {
  const KtValuePackageSection root = rootOf(package);
  if (root.section == nullptr) return malformed("no root name table");
  uint32_t inputCount = 0, dataSize = 0, nodeCount = 0;
  if (!readU32(package, root, "inputcount", inputCount) || !readU32(package, root, "datasize", dataSize) ||
      !readU32(package, root, "nodecount", nodeCount))
    return malformed("counts");
  // With values below 2^24, adding kDataSlack to dataSize or multiplying nodeCount by the pointer
  // size cannot wrap 32 bits in initialise.
  if (dataSize > 0x00FFFFFFu || nodeCount > 0x00FFFFFFu || inputCount > 0x00FFFFFFu) return malformed("sizes");
  const KtValuePackageSection varIds = named(package, root, "varids"), varValues = named(package, root, "varvalues"),
                              varTypes = named(package, root, "vartypes");
  const uint32_t vars = count(varIds);
  // The three lists are parallel: entry v of each describes the same variable.
  if (count(varValues) != vars || count(varTypes) != vars) return malformed("variable lists of unequal length");
  for (uint32_t v = 0; v < vars; ++v) {
    int32_t offset = -1;
    uint32_t handle = 0;
    if (!readI32Item(package, varIds, v, offset) || offset < 0 || KtValuePackage::getListHandle(varValues, v, handle) != 0)
      return malformed("variable offset");
    const KtValueType* type = variableType(package, handle);
    const uint32_t bytes = type != nullptr ? type->getStorageSize() : 0;
    // The sum is 64-bit so that it cannot wrap. In a 32-byte block an 8-byte variable fits at
    // offset 24 (24 + 8 = 32), while 28 gives 36 and is refused. An unknown type counts as 0 bytes
    // here and is reported by initialise.
    if (uint64_t(uint32_t(offset)) + bytes > dataSize) return malformed("variable outside the data block");
    // Variables are constructed in place (a string's reference among them): they keep their
    // type's alignment; the block itself is 16-byte aligned.
    const uint32_t align = type != nullptr && type->getAlignment() != 0 ? type->getAlignment() : 1;
    if (uint32_t(offset) % align != 0) return malformed("variable offset not aligned for its type");
  }
  const KtValuePackageSection factories = named(package, root, "factories");
  uint32_t records = 0;
  KtErrorCode missing = 0;
  for (uint32_t f = 0; f < count(factories); ++f) {
    const KtValuePackageSection factory = item(package, factories, f);
    char name[16];
    if (factory.section == nullptr || !factoryName(package, factory, name)) return malformed("factory entry");
    if (registry == nullptr || registry->findFactory(name) == nullptr) {
      KtLog::outputArgs("ENGINE", "event graph: node class \"%s\" is not registered\n", name);
      missing = KtErr::kNotFound;
    }
    const KtValuePackageSection nodes = named(package, factory, "nodes");
    for (uint32_t n = 0; n < count(nodes); ++n) {
      // m_nodes gets nodeCount slots, so more records than that would write past it. Fewer are
      // accepted and leave null slots.
      if (++records > nodeCount) return malformed("more node records than nodecount");
      const KtValuePackageSection node = item(package, nodes, n);
      if (node.section == nullptr) return malformed("node record");
      // Made without context or data, just to list the node's inputs and outputs.
      KtEventNodeSetup setup(&package, node, nullptr, nullptr, dataSize);
      for (uint32_t i = 0; i < setup.getInputCount(); ++i) {
        const int32_t id = setup.getInput(i).id;
        if (id < 0 || uint32_t(id) >= inputCount) return malformed("input id");
      }
      for (uint32_t o = 0; o < setup.getOutputCount(); ++o) {
        const int32_t id = setup.getOutput(o).id;
        if (id < 0 || uint32_t(id) >= connectionWords) return malformed("output id");
        // An output id is a word index into the table, where a count is followed by that many
        // input ids. With the words 2, 5, 7, 1, 4, output 0 feeds inputs 5 and 7, and output 3
        // feeds input 4. If word 3 held 2, its list would end at 3 + 1 + 2 = 6, past the 5 words,
        // and be refused.
        const uint32_t n32 = connections[id];
        if (uint64_t(uint32_t(id)) + 1 + n32 > connectionWords) return malformed("output list");
        for (uint32_t c = 1; c <= n32; ++c)
          if (connections[id + c] >= inputCount) return malformed("connected input id");
      }
      const KtValuePackageSection dataIds = named(package, node, "dataids");
      for (uint32_t d = 0; d < count(dataIds); ++d) {
        int32_t offset = -1;
        // Just the start is checked; kDataSlack covers a value that runs on past the end.
        if (!readI32Item(package, dataIds, d, offset) || offset < 0 || uint32_t(offset) >= dataSize)
          return malformed("data offset");
      }
    }
  }
  return missing != 0 ? KtError::setLast(missing) : 0;
}

KtEventGraphInstance::KtEventGraphInstance(KtIAllocPool* pool, const KtEventGraphTemplate* graph)
    : m_pool(pool), m_template(graph), m_context(pool) {}

KtErrorCode KtEventGraphInstance::initialise() {
  KT_FAIL_IF(m_template == nullptr, KtErr::kInvalid, "event graph: no template");
  // An unchecked template is never built: every read below relies on the checks.
  if (KtErrorCode code = m_template->validate()) return code;
  const KtValuePackage& package = m_template->package;
  const KtValuePackageSection root = rootOf(package);
  uint32_t inputCount = 0, dataSize = 0, nodeCount = 0;
  (void)readU32(package, root, "inputcount", inputCount);
  (void)readU32(package, root, "datasize", dataSize);
  (void)readU32(package, root, "nodecount", nodeCount);
  // Set before anything is allocated, so that uninitialise also takes a half-built graph apart.
  m_built = true;
  // A failure here is recorded while building goes on, as with a variable that cannot be set. The
  // last recorded code is returned at the end, so a non-zero result can come from a graph whose
  // nodes have been started.
  KtErrorCode recorded = m_context.initialise(m_template->connections, inputCount);
  m_data = static_cast<uint8_t*>(m_pool->allocateAligned(dataSize + kDataSlack, 16));
  // Nodes keep addresses inside the block: without one no node is built.
  if (m_data == nullptr) return KtError::setLast(KtErr::kNoMemory);
  {
    std::memset(m_data, 0, dataSize + kDataSlack);
    const KtValuePackageSection varIds = named(package, root, "varids"), varValues = named(package, root, "varvalues");
    for (uint32_t v = 0; v < count(varIds); ++v) {
      int32_t offset = 0;
      uint32_t handle = 0;
      (void)readI32Item(package, varIds, v, offset);
      (void)KtValuePackage::getListHandle(varValues, v, handle);
      const KtValueType* type = variableType(package, handle);
      if (type == nullptr) {
        recorded = KT_FAIL(KtErr::kFailed, "event graph: variable %u has no known type", v);
        continue;
      }
      type->initPayload(m_data + offset, m_pool);  // a string's reference needs constructing first
      CopyOutVisitor visitor(type, m_data + offset);
      if (package.visitHandle(handle, visitor) != 0) recorded = KtError::setLast(KtErr::kFailed);
    }
  }
  if (nodeCount != 0) {
    m_nodes = static_cast<KtEventNode**>(m_pool->allocateAligned(nodeCount * sizeof(KtEventNode*), alignof(void*)));
    if (m_nodes == nullptr) return KtError::setLast(KtErr::kNoMemory);
    // Null marks a slot with no node, which the start loop and uninitialise skip.
    std::memset(m_nodes, 0, nodeCount * sizeof(KtEventNode*));
  }
  m_nodeCount = nodeCount;
  const KtValuePackageSection factories = named(package, root, "factories");
  uint32_t index = 0;
  for (uint32_t f = 0; f < count(factories); ++f) {
    const KtValuePackageSection entry = item(package, factories, f);
    char name[16];
    (void)factoryName(package, entry, name);
    // The registry cannot be null here, since validate refuses any factory entry without one.
    KtEventNodeFactory* factory = m_template->registry->findFactory(name);
    const KtValuePackageSection nodes = named(package, entry, "nodes");
    if (factory == nullptr) {
      // its class left the registry after the template was checked: its nodes stay unbuilt
      recorded = KT_FAIL(KtErr::kNotFound, "event graph: node class \"%s\" is not registered", name);
      // Skips the slots of the unbuilt nodes so that later ones land where uninitialise looks for
      // them. With 3, 2 and 4 nodes and the second class gone, the third class still fills slots 5
      // to 8.
      index += count(nodes);
      continue;
    }
    for (uint32_t n = 0; n < count(nodes); ++n, ++index) {
      KtEventNode* node = factory->createNode(&m_context);
      if (node == nullptr) {
        recorded = KtError::setLast(KtErr::kNoMemory);
        continue;
      }
      KtEventNodeSetup setup(&package, item(package, nodes, n), &m_context, m_data, dataSize);
      // A node whose bind or creation fails is undone here and never listed, so the clean-up
      // tells its factory of no node it did not see created.
      if (KtErrorCode code = node->bind(setup)) {
        (void)factory->destroyNode(node);
        return KtError::setLast(code);
      }
      // A node its factory refuses (a world-object node naming no object) fails the graph too.
      if (KtErrorCode code = factory->onNodeCreated(node)) {
        (void)node->unbind();
        (void)factory->destroyNode(node);
        return KtError::setLast(code);
      }
      m_nodes[index] = node;
    }
  }
  // Started in a second pass, so no node starts while others are still to be built.
  for (uint32_t i = 0; i < m_nodeCount; ++i)
    if (m_nodes[i] != nullptr) m_nodes[i]->onGraphStart(&m_context);
  return recorded;
}

// Does nothing unless the graph was built, so a second call returns 0. Nodes are taken apart in
// the reverse of their creation steps: the factory's hook, unbind, destroyNode. Errors do not stop
// the teardown, and the last one is returned.
KtErrorCode KtEventGraphInstance::uninitialise() {
  if (!m_built) return 0;
  KtErrorCode recorded = 0;
  const KtValuePackage& package = m_template->package;
  const KtValuePackageSection factories = named(package, rootOf(package), "factories");
  uint32_t index = 0;
  for (uint32_t f = 0; f < count(factories) && m_nodes != nullptr; ++f) {
    const KtValuePackageSection entry = item(package, factories, f);
    char name[16];
    (void)factoryName(package, entry, name);
    KtEventNodeFactory* factory = m_template->registry->findFactory(name);
    const uint32_t n = count(named(package, entry, "nodes"));
    for (uint32_t i = 0; i < n && index < m_nodeCount; ++i, ++index) {
      KtEventNode* node = m_nodes[index];
      if (node == nullptr) continue;
      if (factory == nullptr) {
        recorded = KT_FAIL(KtErr::kNotFound, "event graph: node class \"%s\" left before its graph", name);
        continue;
      }
      if (KtErrorCode code = factory->onNodeDestroyed(node)) recorded = code;
      if (KtErrorCode code = node->unbind()) recorded = code;
      if (KtErrorCode code = factory->destroyNode(node)) recorded = code;
      m_nodes[index] = nullptr;
    }
  }
  if (m_nodes != nullptr) ktPoolFree(m_pool, m_nodes);
  // Freed after the nodes, which keep addresses inside this block until they are unbound.
  if (m_data != nullptr) ktPoolFree(m_pool, m_data);
  m_nodes = nullptr;
  m_data = nullptr;
  m_nodeCount = 0;
  m_context.clear();
  m_built = false;
  return recorded;
}

KtEventGraphManager::KtEventGraphManager(KtIAllocPool* pool) : m_pool(pool), m_instances(pool) {}

// Goes from the end of the list. destroyInstance removes the entry before tearing it down, so the
// loop ends even if a teardown reports an error.
KtEventGraphManager::~KtEventGraphManager() {
  while (m_instances.count() != 0) (void)destroyInstance(m_instances[m_instances.count() - 1]);
}

// The manager keeps ownership of the instance, and the caller gives it back through
// destroyInstance. Any failure returns null with the code in the last error.
KtEventGraphInstance* KtEventGraphManager::createInstance(const KtEventGraphTemplate* graph) {
  auto* instance = ktPoolNew<KtEventGraphInstance>(m_pool, m_pool, graph);
  if (instance == nullptr) {
    (void)KtError::setLast(KtErr::kNoMemory);
    return nullptr;
  }
  KtErrorCode code = instance->initialise();
  // A maximum capacity of 0 means the list has not been set up yet, so this runs ahead of the
  // first append.
  if (code == 0 && m_instances.maxCapacity() == 0)
    code = m_instances.setCapacity(4, KtVector<KtEventGraphInstance*>::kUnbounded);
  if (code == 0) code = m_instances.append(instance);
  if (code != 0) {
    // Deleted before the error is set, so that the caller finds the code of the original failure.
    ktPoolDelete(m_pool, instance);
    (void)KtError::setLast(code);
    return nullptr;
  }
  return instance;
}

// The pointer is only compared until it is found in the list; one that is not listed gives
// kNotFound and is not dereferenced.
KtErrorCode KtEventGraphManager::destroyInstance(KtEventGraphInstance* instance) {
  KtErrorCode removed = KtErr::kNotFound;
  for (uint32_t i = 0; i < m_instances.count(); ++i)
    if (m_instances[i] == instance) {
      m_instances.remove(i);
      removed = 0;
      break;
    }
  if (removed != 0) return KtError::setLast(removed);
  const KtErrorCode code = instance->uninitialise();
  ktPoolDelete(m_pool, instance);
  return code;
}

// Errors of single graphs are dropped so that one cannot hold up the others; the result is 0 in
// every case.
KtErrorCode KtEventGraphManager::propagateAll() {
  for (uint32_t i = 0; i < m_instances.count(); ++i) (void)m_instances[i]->getContext().propagate();
  return 0;
}

// Rebuilds the graphs in place, so instance pointers stay valid while variables return to the
// template's values. An instance that fails stays in the list, the rest are still restarted, and
// the last error is returned.
KtErrorCode KtEventGraphManager::restartAll() {
  KtErrorCode recorded = 0;
  for (uint32_t i = 0; i < m_instances.count(); ++i) {
    if (KtErrorCode code = m_instances[i]->uninitialise()) recorded = code;
    if (KtErrorCode code = m_instances[i]->initialise()) recorded = code;
  }
  return recorded;
}
