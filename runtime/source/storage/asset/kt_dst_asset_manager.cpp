// The asset table and its optional table of readable names.
#include "storage/asset/kt_dst_asset_manager.h"

#include "base/core/kt_dynamic_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "base/xml/kt_i_xml_reader.h"

#include <cstdio>

namespace {
// Keeps a table from asset guid to entry behind a readers-writer lock, and beside it an optional
// table of readable names. Assets are added, found and removed through the first table, which
// stores plain pointers. The name table does not exist until loadDebugNames builds it, first from
// a few built-in names and then from an XML document. Its strings come from the manager's pool and
// are released by freeNames, which the destructor calls.
constexpr uint32_t kNameReserve = 16000;
} // namespace

KtDSTAssetManager::KtDSTAssetManager(KtIAllocPool* pool, uint32_t initialCapacity) : m_assets(pool), m_pool(pool) {
  m_assets.setMaxCount(kMaxEntries);
  // Clamped so that the request never exceeds the table's own maximum.
  const uint32_t reserve = initialCapacity < kMaxEntries ? initialCapacity : kMaxEntries;
  (void)m_assets.nodes().setCapacity(reserve, kMaxEntries);  // refused: the table grows on demand
}

// Only the names are freed by this body; assets still in the table are not deleted by it.
KtDSTAssetManager::~KtDSTAssetManager() { freeNames(); }

int KtDSTAssetManager::containsAsset(const KtAssetGuid* guid) {
  KtReadLockScope lock(m_lock);
  // Tests for the entry alone, so one with a null asset counts as contained, although removeAsset
  // would not take it out.
  return m_assets.findNode(*guid) != nullptr ? 1 : 0;
}

KtDSTAsset* KtDSTAssetManager::findAsset(const KtAssetGuid* guid) {
  KtReadLockScope lock(m_lock);
  Entry* entry = m_assets.find(*guid);
  if (entry == nullptr) {
    (void)KtError::setLast(KtErr::kNotFound);  // recorded for the caller, who gets null
    return nullptr;
  }
  // The lock covers the lookup and ends here; it does not keep the asset alive for the caller. An
  // entry with a null asset gives null without recording kNotFound.
  return entry->asset;
}

KtErrorCode KtDSTAssetManager::addAsset(const KtAssetGuid* guid, KtAssetTypeCode type, KtDSTAsset* asset, void* data) {
  KtWriteLockScope lock(m_lock);
  // Whatever made the insert fail, the caller sees kMissingObject.
  if (m_assets.insert(*guid, Entry{asset, type, data}) != 0) return KtError::setLast(KtErr::kMissingObject);
  return 0;
}

int KtDSTAssetManager::removeAsset(const KtAssetGuid* guid, Entry& out) {
  KtWriteLockScope lock(m_lock);
  auto* node = m_assets.findNode(*guid);
  // An entry without an asset is treated as absent and stays in the table; out is then left
  // untouched.
  if (node == nullptr || node->element().value.asset == nullptr) return 0;
  // Copied before the erase, which ends the life of the node.
  out = node->element().value;
  m_assets.erase(node);
  return 1;
}

uint32_t KtDSTAssetManager::getCount() {
  KtReadLockScope lock(m_lock);
  return m_assets.count();
}

const char* KtDSTAssetManager::findDebugName(const KtAssetGuid& guid) {
  if (m_names == nullptr) return nullptr;
  KtDynamicString** name = m_names->find(guid);
  // The text belongs to the name table and is valid only until freeNames runs.
  return name != nullptr ? (*name)->c_str() : nullptr;
}

void KtDSTAssetManager::freeNames() {
  if (m_names == nullptr) return;
  // The table holds pointers, so the strings must be deleted one by one before the table that
  // leads to them.
  for (auto& pair : *m_names) ktPoolDelete(m_pool, pair.value);
  ktPoolDelete(m_pool, m_names);
  m_names = nullptr;
}

KtErrorCode KtDSTAssetManager::addName(const KtAssetGuid& guid, const char* name) {
  auto* text = ktPoolNew<KtDynamicString>(m_pool, m_pool);
  if (text == nullptr || !text->assign(name)) {
    ktPoolDelete(m_pool, text);
    return KtError::setLast(KtErr::kNoMemory);
  }
  // On success the table takes over the string; on refusal it is deleted here, so the caller never
  // has anything to free.
  const KtErrorCode code = m_names->insert(guid, text);
  if (code != 0) ktPoolDelete(m_pool, text);
  return code;
}

KtErrorCode KtDSTAssetManager::loadDebugNames(KtIXmlReader& reader) {
  // Names load once. A walk that fails later keeps the table and the names added so far, so
  // another call is refused here until freeNames has reset the pointer.
  KT_FAIL_IF(m_names != nullptr, KtErr::kAlreadyStarted, "asset names are already loaded");
  m_names = ktPoolNew<NameTable>(m_pool, m_pool);
  KT_FAIL_IF(m_names == nullptr, KtErr::kNoMemory, "no room for the asset-name table");
  // Lets several names share one guid, so a name from the document can stand beside a built-in
  // one.
  m_names->setAllowDuplicates(true);
  m_names->setMaxCount(kMaxEntries);
  (void)m_names->nodes().setCapacity(kNameReserve, kMaxEntries);  // refused: grows on demand
  char builtIn[16];
  // Makes ten names, vfx_vb0 to vfx_vb4 and vfx_ib0 to vfx_ib4, each filed under a guid derived
  // from the hash of the name itself.
  for (int i = 0; i < 5; ++i) {
    for (const char* format : {"vfx_vb%d", "vfx_ib%d"}) {
      std::snprintf(builtIn, sizeof builtIn, format, i);
      (void)addName(KtAssetGuid::fromU64(KtHash::md5Id64(builtIn)), builtIn);  // a refused name is skipped
    }
  }
  for (const char* name : {"vertex_shader", "pixel_shader"})
    (void)addName(KtAssetGuid::fromU64(KtHash::md5Id64(name)), name);  // a refused name is skipped
  const KtErrorCode code = readNames(reader);
  (void)reader.end();  // ended in every case; the walk's own result is the answer
  return code;
}

KtErrorCode KtDSTAssetManager::readNames(KtIXmlReader& reader) {
  if (KtErrorCode code = reader.begin()) return code;
  KtXmlReaderNode node;
  // The first element found is taken as the root, and its name is compared without regard to case.
  if (KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement)) return code;
  KT_FAIL_IF(KtString::compareNoCase(node.text, "assetnames") != 0, KtErr::kMalformed,
             "asset names: root <%s> is not <assetnames>", node.text);
  for (;;) {
    const KtErrorCode next = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    // Running out of elements is the normal end of the list; other codes mean the document could
    // not be read.
    if (next == KtErr::kNoItemLeft) break;
    if (next != 0) return KT_FAIL(next, "asset names: malformed document");
    KT_FAIL_IF(KtString::compareNoCase(node.text, "asset") != 0, KtErr::kMalformed,
               "asset names: <%s> is not <asset>", node.text);
    KtXmlAttribute guid, name;
    uint64_t id = 0;
    if (KtErrorCode code = reader.findAttribute(guid, "guid")) return KT_FAIL(code, "asset names: <asset> without guid");
    if (KtErrorCode code = guid.getUInt64(id)) return KT_FAIL(code, "asset names: bad guid \"%s\"", guid.value);
    if (KtErrorCode code = reader.findAttribute(name, "name")) return KT_FAIL(code, "asset names: <asset> without name");
    const KtErrorCode code = addName(KtAssetGuid::fromU64(id), name.value != nullptr ? name.value : "");
    // A name already present is no reason to stop, but any other refusal ends the load with that
    // code.
    if (code != 0 && code != KtErr::kAlreadyExists) return code;
    // Each <asset> is left before the next search, and the root after the loop.
    if (KtErrorCode left = reader.leaveNode()) return left;
  }
  return reader.leaveNode();
}
