/*
 * Maps names to node factories and gives a node that is being set up a view of the package data
 * describing it. The registry stores factory pointers without deleting them, and registering also
 * hands a factory the pool its nodes are deleted into. A setup object looks up its name and id
 * lists once, on construction. Later calls turn a name hash into an id and store a handler under
 * that id in the signal context. Names and ids that cannot be read come back as an empty string
 * and -1.
 */
#include "events/kt_event_node.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value_type.h"

KtEventNodeFactory::KtEventNodeFactory(const char* name) { (void)KtString::copyBounded(m_name, name, sizeof(m_name)); }

KtErrorCode KtEventNodeFactory::destroyNode(KtEventNode* node) {
  // createArg is the pool set by registerFactory, so a node has to come from that same pool.
  if (node != nullptr) ktPoolDelete(createArg, node);
  return 0;
}

KtEventNodeRegistry::KtEventNodeRegistry(KtIAllocPool* pool) : m_map(pool) { m_map.setMaxCount(kMaxFactories); }

KtErrorCode KtEventNodeRegistry::registerFactory(KtEventNodeFactory* factory, KtIAllocPool* createArg) {
  KT_FAIL_IF(factory == nullptr, KtErr::kInvalid, "event nodes: no factory to register");
  // The duplicate test comes before createArg is written, so a refused factory keeps the pool it
  // had.
  if (m_map.find(factory->getName()) != nullptr) return KtError::setLast(KtErr::kAlreadyExists);
  factory->createArg = createArg;
  const KtErrorCode code = m_map.insert(factory->getName(), factory);
  return code == 0 ? 0 : KtError::setLast(code);
}

KtEventNodeFactory* KtEventNodeRegistry::findFactory(const char* name) const {
  char key[16] = {};
  (void)KtString::copyBounded(key, name, sizeof(key));
  KtEventNodeFactory** found = m_map.find(key);
  return found != nullptr ? *found : nullptr;
}

void KtEventNodeRegistry::unregisterFactory(KtEventNodeFactory* factory) {
  // The pointer comparison keeps a factory that was refused as a duplicate from erasing the one
  // registered under the same name.
  if (factory != nullptr && findFactory(factory->getName()) == factory) (void)m_map.erase(factory->getName());
}

namespace {
KtValuePackageSection namedList(const KtValuePackageSection& node, const char* name) {
  uint32_t word = 0;
  KtValuePackageSection list;
  // A node without this list gives a default-made section rather than an error.
  if (KtValuePackage::findHandleByName(node, KtShortName(name), word) != 0) return list;
  if (KtValuePackage::getItemListSection(node.package->openSection(word), list) != 0) return KtValuePackageSection{};
  return list;
}

uint32_t listCount(const KtValuePackageSection& list) {
  return list.section != nullptr ? KtValuePackage::getCount(list) : 0;
}
} // namespace

KtEventNodeSetup::KtEventNodeSetup(const KtValuePackage* package, KtValuePackageSection node,
                                   KtEventSignalContext* context, uint8_t* dataBase, uint32_t dataSize)
    : m_package(package), m_node(node), m_context(context), m_dataBase(dataBase), m_dataSize(dataSize) {
  if (node.section == nullptr) return;
  m_inputNames = namedList(node, "inputnames");
  m_inputIds = namedList(node, "inputids");
  m_outputNames = namedList(node, "outputnames");
  m_outputIds = namedList(node, "outputids");
  m_dataNames = namedList(node, "datanames");
  m_dataIds = namedList(node, "dataids");
  // Parallel tables: only the pairs both hold count.
  auto pairs = [](const KtValuePackageSection& a, const KtValuePackageSection& b) {
    const uint32_t na = listCount(a), nb = listCount(b);
    // Three names with two ids give two ports, so an index below the count exists in both lists.
    return na < nb ? na : nb;
  };
  m_inputCount = pairs(m_inputNames, m_inputIds);
  m_outputCount = pairs(m_outputNames, m_outputIds);
  m_dataCount = pairs(m_dataNames, m_dataIds);
}

const char* KtEventNodeSetup::portName(const KtValuePackageSection& names, uint32_t index) const {
  uint32_t handle = 0;
  // A string handle has zero in its top byte, for bucket 0, and an offset in the low 24 bits.
  // Handle 0x000010 gives the text at byte 17, just past the length byte.
  if (KtValuePackage::getListHandle(names, index, handle) != 0 || (handle & KtValuePackage::kPresent) != 0 ||
      handle >> 24 != 0)
    return "";
  // A bound package has checked every string item: a length byte, the text and a terminator.
  return reinterpret_cast<const char*>(m_package->getBucketData(0) + (handle & 0xFFFFFFu) + 1);
}

int32_t KtEventNodeSetup::portId(const KtValuePackageSection& ids, uint32_t index) const {
  uint32_t handle = 0;
  int32_t id = -1;
  // Ids are the reverse of names: a zero top byte would mean a string, so it is refused here.
  if (KtValuePackage::getListHandle(ids, index, handle) != 0 || (handle & KtValuePackage::kPresent) != 0 ||
      handle >> 24 == 0)
    return -1;
  const KtValueType* kind = m_package->getBucketType(handle >> 24);
  if (kind == nullptr || kind->getSize() != sizeof(id) || m_package->copyValue(handle, &id, sizeof(id)) != 0) return -1;
  return id;
}

int32_t KtEventNodeSetup::findPort(const KtValuePackageSection& names, const KtValuePackageSection& ids,
                                   uint32_t count, uint32_t hash) const {
  // The first matching name wins, and -1 also covers a match whose id cannot be read.
  for (uint32_t i = 0; i < count; ++i)
    if (KtHash::djb2(portName(names, i)) == hash) return portId(ids, i);
  return -1;
}

KtEventNodeSetup::Port KtEventNodeSetup::getInput(uint32_t index) const {
  if (index >= m_inputCount) return Port{"", -1};
  return Port{portName(m_inputNames, index), portId(m_inputIds, index)};
}

KtEventNodeSetup::Port KtEventNodeSetup::getOutput(uint32_t index) const {
  if (index >= m_outputCount) return Port{"", -1};
  return Port{portName(m_outputNames, index), portId(m_outputIds, index)};
}

int32_t KtEventNodeSetup::bindInput(uint32_t hash, const KtEventInputHandler& handler) {
  // An unknown hash gives -1, which bindInputById ignores, so the return value tells the caller
  // that nothing was bound.
  const int32_t id = findInputId(hash);
  bindInputById(id, handler);
  return id;
}

void KtEventNodeSetup::bindInputById(int32_t id, const KtEventInputHandler& handler) {
  if (id != -1) m_context->setHandler(static_cast<uint32_t>(id), handler);
}

// If a propagation is already running, propagate returns at once and the running loop delivers the
// queued output.
KtErrorCode KtEventNodeSetup::fireOutputNow(int32_t id) {
  (void)m_context->fireOutput(id);
  return m_context->propagate();
}

KtValuePackageSection KtEventNodeSetup::getValues() const {
  uint32_t word = 0;
  KtValuePackageSection values;
  if (m_node.section == nullptr || KtValuePackage::findHandleByName(m_node, KtShortName("values"), word) != 0)
    return values;
  if (KtValuePackage::getIdSection(m_package->openSection(word), values) != 0) return KtValuePackageSection{};
  return values;
}
