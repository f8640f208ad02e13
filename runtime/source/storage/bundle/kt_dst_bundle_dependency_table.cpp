// Reading the bundle dependency file and answering who depends on whom.
#include "storage/bundle/kt_dst_bundle_dependency_table.h"

#include "base/core/kt_dynamic_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/xml/kt_i_xml_reader.h"
#include "storage/bundle/kt_dst_bundle_name.h"

namespace {
// The value of the last attribute called "name" of the open element, or null.
const char* lastName(KtIXmlReader& reader) {
  // The walk goes to the end of the attributes, so with two matching names the later one wins.
  // Callers normalise the value into a buffer of their own before they ask the reader for another
  // node.
  const char* value = nullptr;
  (void)reader.rewindAttributes();  // a refused rewind leaves no attribute to walk: null then
  KtXmlAttribute attribute;
  while (reader.nextAttribute(attribute) == 0)
    if (KtString::compareNoCase(attribute.name, "name") == 0) value = attribute.value;
  return value;
}
} // namespace

KtDSTBundleDependencyTable::KtDSTBundleDependencyTable(KtIAllocPool* pool) : m_pool(pool), m_table(pool) {
  // One entry per dependency under the bundle's hash: a bundle with three dependencies has three
  // entries with the same key.
  m_table.setAllowDuplicates(true);
}

KtDSTBundleDependencyTable::~KtDSTBundleDependencyTable() {
  // The strings were made from m_pool in readBundle and belong to the table, which holds bare
  // pointers to them.
  for (auto& pair : m_table) ktPoolDelete(m_pool, pair.value);
}

KtErrorCode KtDSTBundleDependencyTable::load(KtIXmlReader& reader) {
  KtErrorCode code = reader.begin();
  if (code == 0) code = readBundles(reader);
  (void)reader.end();  // ended in every case; the walk's result is the answer
  return code;
}

KtErrorCode KtDSTBundleDependencyTable::readBundles(KtIXmlReader& reader) {
  KtXmlReaderNode node;
  KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
  // A document without any element is accepted and lists nothing.
  if (code == KtErr::kNoItemLeft) return 0;
  if (code != 0) return KT_FAIL(code, "bundle dependencies: malformed document");
  KT_FAIL_IF(KtString::compareNoCase(node.text, "bundledependencies") != 0, KtErr::kMalformed,
             "bundle dependencies: root <%s> is not <bundledependencies>", node.text);
  for (;;) {
    code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    if (code == KtErr::kNoItemLeft) break;
    if (code != 0) return KT_FAIL(code, "bundle dependencies: malformed document");
    KT_FAIL_IF(KtString::compareNoCase(node.text, "bundle") != 0, KtErr::kMalformed,
               "bundle dependencies: <%s> is not <bundle>", node.text);
    if ((code = readBundle(reader)) != 0) return code;
    // readBundle returns with the reader still inside the bundle element; leaving it here makes
    // the next search look at its siblings.
    if ((code = reader.leaveNode()) != 0) return code;
  }
  return reader.leaveNode();
}

// A bundle without dependency elements leaves no entry, so lookups answer kNotFound for it and
// getBundleCount passes it by. Other child elements are skipped.
KtErrorCode KtDSTBundleDependencyTable::readBundle(KtIXmlReader& reader) {
  KtBundleName name;
  const uint32_t bundleHash = KtDSTBundleName::normaliseAndHash(lastName(reader), name);
  KtXmlReaderNode node;
  for (;;) {
    KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    if (code == KtErr::kNoItemLeft) return 0;
    if (code != 0) return KT_FAIL(code, "bundle dependencies: malformed <bundle %s>", name.c_str());
    if (KtString::compareNoCase(node.text, "dependency") == 0) {
      KtBundleName dependency;
      KtDSTBundleName::normalise(lastName(reader), dependency);
      auto* text = ktPoolNew<KtDynamicString>(m_pool, m_pool);
      // a name that cannot be stored is skipped, as is one the full table refuses
      if (text != nullptr && text->assign(dependency.c_str()) && m_table.insert(bundleHash, text) == 0) text = nullptr;
      // text is null once the table has taken the string, so just a string that was not stored is
      // deleted.
      ktPoolDelete(m_pool, text);
    }
    if ((code = reader.leaveNode()) != 0) return code;
  }
}

// The pointers appended to out are the table's own strings and live no longer than it does. After
// kNoMemory the names found so far stay in out.
KtErrorCode KtDSTBundleDependencyTable::getDependencyNames(uint32_t bundleHash, KtVector<const char*>& out) {
  KtErrorCode code = KtErr::kNotFound;
  // Equal keys are neighbours in the table, so the walk can stop at the first different key.
  for (auto* node = m_table.findNode(bundleHash); node != nullptr && node->element().key == bundleHash;
       node = m_table.nodes().nextOf(node)) {
    if (out.append(node->element().value->c_str()) != 0) return KtErr::kNoMemory;
    code = 0;
  }
  return code;
}

KtErrorCode KtDSTBundleDependencyTable::getDependencyHashes(uint32_t bundleHash, KtVector<uint32_t>& out) {
  KtErrorCode code = KtErr::kNotFound;
  for (auto* node = m_table.findNode(bundleHash); node != nullptr && node->element().key == bundleHash;
       node = m_table.nodes().nextOf(node)) {
    if (out.append(KtDSTBundleName::hash(node->element().value->c_str())) != 0) return KtErr::kNoMemory;
    code = 0;
  }
  return code;
}

// The table is keyed by the depending bundle, so this reverse question hashes the string of each
// entry. A bundle that lists the dependency twice is appended twice.
KtErrorCode KtDSTBundleDependencyTable::getDependents(uint32_t dependencyHash, KtVector<uint32_t>& out) {
  KtErrorCode code = KtErr::kNotFound;
  for (auto& pair : m_table) {
    if (KtDSTBundleName::hash(pair.value->c_str()) != dependencyHash) continue;
    if (out.append(pair.key) != 0) return KtErr::kNoMemory;
    code = 0;
  }
  return code;
}

// Counts the changes of key along the walk: keys 7, 7, 9 give 2. The first flag is needed because
// a leading key of 0 would equal the starting value of last.
uint32_t KtDSTBundleDependencyTable::getBundleCount() {
  uint32_t bundles = 0;
  bool first = true;
  uint32_t last = 0;
  for (auto& pair : m_table) {
    if (first || pair.key != last) ++bundles;  // a bucket keeps equal keys together
    first = false;
    last = pair.key;
  }
  return bundles;
}
