// "system/bundle_dependencies.xml" in memory: for each bundle hash, the normalised names of
// the bundles that must be loaded before it (one entry per dependency, not transitive).
#pragma once

#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"

class KtDynamicString;
class KtIXmlReader;

class KtDSTBundleDependencyTable {
public:
  explicit KtDSTBundleDependencyTable(KtIAllocPool* pool);
  ~KtDSTBundleDependencyTable();
  KtDSTBundleDependencyTable(const KtDSTBundleDependencyTable&) = delete;
  KtDSTBundleDependencyTable& operator=(const KtDSTBundleDependencyTable&) = delete;

  // <bundledependencies><bundle name=".."><dependency name=".."/></bundle></bundledependencies>,
  // names compared without case. 86 for another root or child; what was read stays. A bundle
  // listed twice gets both lists.
  [[nodiscard]] KtErrorCode load(KtIXmlReader& reader);
  // Each appends and answers 0 when at least one entry matched, 2 when none, 12 when the list
  // cannot grow. Names stay owned by the table.
  [[nodiscard]] KtErrorCode getDependencyNames(uint32_t bundleHash, KtVector<const char*>& out);
  [[nodiscard]] KtErrorCode getDependencyHashes(uint32_t bundleHash, KtVector<uint32_t>& out);
  [[nodiscard]] KtErrorCode getDependents(uint32_t dependencyHash, KtVector<uint32_t>& out);
  uint32_t getCount() const { return m_table.count(); }
  // False when the table could not be made (out of memory).
  bool isValid() { return m_table.tableEntries() >= 2; }
  uint32_t getBundleCount();

private:
  [[nodiscard]] KtErrorCode readBundles(KtIXmlReader& reader);
  [[nodiscard]] KtErrorCode readBundle(KtIXmlReader& reader);

  KtIAllocPool* m_pool;
  KtHashMap<uint32_t, KtDynamicString*> m_table;
};
