// A memory map and its loader: pool elements nest, inherit settings, take overrides.
#include "base/core/memory/kt_memory_map.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/xml/kt_i_xml_reader.h"

namespace {

// Attribute names in one table: the first ten are settings, then the element's own fields,
// then the override selectors. A name seen twice in one element keeps its first value.
enum Attr : uint32_t {
  kAlign, kVirtual, kShared, kTrack, kAssertOnFail, kOverride, kPagesize, kTrashOnAlloc, kTrashOnFree,
  kBoundsChecking, kName, kSize, kSlotSize, kDefault, kBinCount, kPlatform, kConfig, kAttrCount
};
const char* const kAttrNames[kAttrCount] = {
    "align", "virtual", "shared", "track", "assertOnFail", "override", "pagesize", "trashOnAlloc", "trashOnFree",
    "boundsChecking", "name", "size", "slotSize", "default", "binCount", "platform", "config"};

struct Selector {
  char platform[16] = {};
  char config[16] = {};
  bool hasPlatform = false, hasConfig = false;
};

// Where refused values are reported: one log line each, naming the file, the element, the
// attribute and its text. Settings that are refused keep what the element inherited (a warning);
// refused own fields leave the pool unbuilt, which fails the map.
struct Refusals {
  const char* map;
  const char* source;
  KtIXmlReader& reader;
  const char* tag = "";
  uint32_t ownRefused = 0;  // KtPoolElement field bits refused in the current element
  KtErrorCode firstFailure = 0;

  void refuse(const KtXmlAttribute& a, const char* why, bool fatal) {
    const char* text = a.value ? a.value : "";
    const char* format = "memory map \"%s\" (%s line %u): <%s %s=\"%s\"> refused: %s\n";
    if (fatal) {
      KtLog::outputArgs("memory", format, map, source, reader.getLine(), tag, a.name, text, why);
      if (!firstFailure) firstFailure = KtErr::kBadNumber;
      // setLast answers the code it was given
      (void)KtError::setLast(KtErr::kBadNumber);
    } else {
      KtLog::warning("memory", format, map, source, reader.getLine(), tag, a.name, text, why);
    }
  }
};

const char* sizeRefusal(const char* text, KtErrorCode code) {
  if (text != nullptr && text[0] == '-') return "not a size (negative)";
  return code == KtErr::kOutOfRange ? "larger than a pool can be (at most 4G - 1 bytes)" : "not a size";
}

// The attribute reader takes "-16" as 0; a pool setting of 0 from a negative text would build no
// pool (an alignment of 0), so a map refuses it with a warning and keeps the inherited value.
bool readWhole(const KtXmlAttribute& a, uint32_t& value) {
  return a.value != nullptr && a.value[0] != '-' && a.getUInt32(value) == 0;
}

void applySetting(uint32_t index, const KtXmlAttribute& a, KtPoolSettings& s, Refusals& r) {
  uint32_t* words[] = {&s.align, &s.virtualMemory, &s.shared, &s.track, &s.assertOnFail, &s.override, &s.pagesize};
  bool* flags[] = {&s.trashOnAlloc, &s.trashOnFree, &s.boundsChecking};
  if (index <= kPagesize) {
    uint32_t value;
    if (!readWhole(a, value)) return r.refuse(a, "not a whole number from 0 to 4294967295", false);
    *words[index] = value;
  } else {
    bool value;
    if (a.getBool(value) != 0) return r.refuse(a, "not true or false", false);
    *flags[index - kTrashOnAlloc] = value;
  }
}

void applyOwn(uint32_t index, const KtXmlAttribute& a, KtPoolElement& e, uint32_t fields, Refusals& r) {
  const char* text = a.value ? a.value : "";
  uint32_t value;
  switch (index) {
  case kName:
    if (fields & KtPoolElement::kName) KtString::copyBounded(e.name, text, sizeof e.name), e.present |= KtPoolElement::kName;
    break;
  case kDefault:
    if (fields & KtPoolElement::kDefault)
      KtString::copyBounded(e.defaultPool, text, sizeof e.defaultPool), e.present |= KtPoolElement::kDefault;
    break;
  case kSize:
    if (!(fields & KtPoolElement::kSize)) break;
    if (KtErrorCode code = a.getSize(value)) {
      r.ownRefused |= KtPoolElement::kSize;
      return r.refuse(a, sizeRefusal(a.value, code), true);
    }
    e.size = value, e.present |= KtPoolElement::kSize;
    break;
  case kSlotSize:
    if (!(fields & KtPoolElement::kSlotSize)) break;
    if (KtErrorCode code = a.getSize(value)) {
      r.ownRefused |= KtPoolElement::kSlotSize;
      return r.refuse(a, sizeRefusal(a.value, code), true);
    }
    e.slotSize = value, e.present |= KtPoolElement::kSlotSize;
    break;
  case kBinCount:
    if (!(fields & KtPoolElement::kBinCount)) break;
    if (!readWhole(a, value)) {
      r.ownRefused |= KtPoolElement::kBinCount;
      return r.refuse(a, "not a whole number from 0 to 4294967295", true);
    }
    e.binCount = value, e.present |= KtPoolElement::kBinCount;
    break;
  }
}

// Reads the current element's attributes: settings (when s is given), the own fields of
// fields, the override selectors (when sel is given). 0, or the reader's failure.
[[nodiscard]] KtErrorCode readAttributes(KtIXmlReader& reader, KtPoolSettings* s, KtPoolElement* e, uint32_t fields, Selector* sel,
                           Refusals& r) {
  uint32_t seen = 0;
  KtXmlAttribute a;
  KtErrorCode code;
  // a reader without a source fails the nextAttribute below as well
  (void)reader.rewindAttributes();
  while ((code = reader.nextAttribute(a)) == 0) {
    uint32_t index = 0;
    while (index < kAttrCount && KtString::compare(a.name, kAttrNames[index]) != 0) ++index;
    if (index == kAttrCount || (seen & (1u << index))) continue;
    seen |= 1u << index;
    if (index <= kBoundsChecking) {
      if (s) applySetting(index, a, *s, r);
    } else if (index == kPlatform || index == kConfig) {
      if (!sel) continue;
      char* out = index == kPlatform ? sel->platform : sel->config;
      KtString::copyBounded(out, a.value ? a.value : "", sizeof sel->platform);
      (index == kPlatform ? sel->hasPlatform : sel->hasConfig) = true;
    } else if (e) {
      applyOwn(index, a, *e, fields, r);
    }
  }
  return code == KtErr::kNoItemLeft ? 0 : code;
}

} // namespace

struct KtMemoryMap::Loader {
  KtMemoryMap& map;
  KtIXmlReader& reader;
  Refusals refusals;
  KtErrorCode firstFailure = 0;

  void fail(KtErrorCode code, const char* what, const char* name) {
    KtLog::outputArgs("memory", "memory map \"%s\" (%s line %u): %s \"%s\" (code %d: %s)\n", map.getName(),
                      refusals.source, reader.getLine(), what, name, code, KtError::text(code));
    if (!firstFailure) firstFailure = code;
    KtError::setLast(code);
  }
  [[nodiscard]] KtErrorCode failure() const { return firstFailure ? firstFailure : refusals.firstFailure; }

  KtPoolFactory* factoryFor(const char* tag) {
    for (KtPoolFactory* factory : map.m_factories)
      if (KtString::compareNoCase(factory->getTag(), tag) == 0) return factory;
    return nullptr;
  }

  // The children of the open element are pool elements; answers only reader failures.
  [[nodiscard]] KtErrorCode buildLevel(KtIAllocPool* parent, const KtPoolSettings& settings);
  // The open element as a pool of factory; stopLevel when it could not be built.
  [[nodiscard]] KtErrorCode buildPool(KtPoolFactory* factory, KtIAllocPool* parent, const KtPoolSettings& parentSettings,
                        bool& stopLevel);
  KtIAllocPool* createPool(KtPoolFactory* factory, const KtPoolElement& e, const KtPoolSettings& s,
                           KtIAllocPool* parent, uint32_t refused);
  [[nodiscard]] KtErrorCode readOverride(KtPoolFactory* factory, KtPoolSettings& s, KtPoolElement& e, bool& matched);
};

KtErrorCode KtMemoryMap::Loader::buildLevel(KtIAllocPool* parent, const KtPoolSettings& settings) {
  const uint32_t depth = reader.getDepth();
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    if (code == KtErr::kNoItemLeft) return 0;
    if (code) return code;
    bool stop = false;
    if (KtPoolFactory* factory = factoryFor(node.text))
      if ((code = buildPool(factory, parent, settings, stop))) return code;
    if ((code = reader.leaveTo(depth))) return code;
    if (stop) return 0;  // the rest of this level is not built
  }
}

KtErrorCode KtMemoryMap::Loader::readOverride(KtPoolFactory* factory, KtPoolSettings& s, KtPoolElement& e,
                                              bool& matched) {
  Selector sel;
  refusals.tag = "override";
  if (KtErrorCode code = readAttributes(reader, nullptr, nullptr, 0, &sel, refusals)) return code;
  matched = (!sel.hasPlatform || KtString::compareNoCase(sel.platform, "ios") == 0) &&
            (!sel.hasConfig || KtString::compareNoCase(sel.config, "master") == 0);
  if (!matched || (!sel.hasPlatform && !sel.hasConfig)) return 0;
  return readAttributes(reader, &s, &e, factory->overridable(), nullptr, refusals);
}

KtErrorCode KtMemoryMap::Loader::buildPool(KtPoolFactory* factory, KtIAllocPool* parent,
                                           const KtPoolSettings& parentSettings, bool& stopLevel) {
  KtPoolSettings s = parentSettings;
  KtPoolElement e;
  refusals.tag = factory->getTag();
  refusals.ownRefused = 0;
  if (KtErrorCode code = readAttributes(reader, &s, &e, factory->ownFields(), nullptr, refusals)) return code;
  const uint32_t depth = reader.getDepth();
  uint32_t refused = refusals.ownRefused;
  bool searching = s.override != 0 && factory->overridable() != 0;
  KtIAllocPool* pool = nullptr;
  uint32_t binIndex = 0;
  for (;;) {
    KtXmlReaderNode node;
    KtErrorCode code = reader.findNodeOfType(node, KtXmlReaderNode::kElement);
    if (code == KtErr::kNoItemLeft) break;
    if (code) return code;
    // overrides come before the pool's contents; the first match ends the search
    if (!pool && searching && KtString::compareNoCase(node.text, "override") == 0) {
      bool matched = false;
      const uint32_t before = refusals.ownRefused;
      if ((code = readOverride(factory, s, e, matched))) return code;
      refused |= refusals.ownRefused & ~before;
      searching = !matched;
    } else {
      if (!pool && !(pool = createPool(factory, e, s, parent, refused))) return stopLevel = true, 0;
      if (ktIsBucketFactory(factory) && KtString::compareNoCase(node.text, "bin") == 0) {
        const char* binPool = nullptr;
        uint32_t min = 0, max = 0;
        KtXmlAttribute a;
        // a reader without a source fails the nextAttribute below as well
        (void)reader.rewindAttributes();
        while (reader.nextAttribute(a) == 0) {
          if (!binPool && KtString::compare(a.name, "pool") == 0) binPool = a.value;
          uint32_t* bound = KtString::compare(a.name, "min") == 0   ? &min
                            : KtString::compare(a.name, "max") == 0 ? &max
                                                                    : nullptr;
          if (bound != nullptr && !readWhole(a, *bound))
            refusals.refuse(a, "not a whole number from 0 to 4294967295", false);
        }
        if (binIndex < e.binCount && ktFillBucketBin(map, pool, binIndex, binPool ? binPool : "", min, max) != 0)
          fail(KtErr::kFailed, "bin names no earlier pool", binPool ? binPool : "");
        ++binIndex;  // bins past binCount are not used
      } else if (KtPoolFactory* child = factoryFor(node.text)) {
        bool stopChildren = false;
        if ((code = buildPool(child, pool, s, stopChildren))) return code;
        if (stopChildren) break;
      }
    }
    if ((code = reader.leaveTo(depth))) return code;
  }
  if (!pool && !(pool = createPool(factory, e, s, parent, refused))) stopLevel = true;
  return 0;
}

KtIAllocPool* KtMemoryMap::Loader::createPool(KtPoolFactory* factory, const KtPoolElement& e, const KtPoolSettings& s,
                                              KtIAllocPool* parent, uint32_t refused) {
  // a pool is never built from a size the map did not give; a refused value was reported already
  if (factory->ownFields() & ~e.present & refused) return nullptr;
  if (factory->ownFields() & ~e.present) {
    fail(KtErr::kBadNumber, "required attribute missing in", e.present & KtPoolElement::kName ? e.name : factory->getTag());
    return nullptr;
  }
  void* memory = nullptr;
  KtIAllocPool* source = nullptr;
  KtErrorCode failure = 0;
  KtIAllocPool* pool = factory->create(map, e, s, parent, memory, source, failure);
  if (!pool) {
    fail(failure, "pool not built", e.name);
    return nullptr;
  }
  if (map.m_pools.append(PoolRecord{pool, memory, source}) != 0) {
    map.destroyRecord(PoolRecord{pool, memory, source});
    fail(KtErr::kNoMemory, "no room to list pool", e.name);
    return nullptr;
  }
  const KtErrorCode code = map.m_poolTable.insert(pool->getName(), PoolEntry{pool, factory});
  if (code == KtErr::kNoMemory || code == KtErr::kNoRoom) fail(code, "pool not findable", e.name);
  // a duplicate name stays with the first pool: the second is built but nobody finds it
  if (code == KtErr::kAlreadyExists)
    KtLog::warning("memory", "memory map \"%s\" (%s line %u): <%s name=\"%s\"> refused: the name is taken by an earlier pool\n",
                   map.getName(), refusals.source, reader.getLine(), factory->getTag(), e.name);
  return pool;
}

KtMemoryMap::KtMemoryMap(KtIAllocPool* allocator, KtMemorySystem** fakeVirtualPools,
                         KtAddressSpace** fakeAddressSpaces, uint32_t fakeCount, uintptr_t trackingHook)
    : m_allocator(allocator), m_fakeVirtualPools(fakeVirtualPools), m_fakeAddressSpaces(fakeAddressSpaces),
      m_fakeCount(fakeCount), m_trackingHook(trackingHook), m_factories(allocator), m_poolTable(allocator),
      m_pools(allocator) {
  (void)m_pools.setCapacity(0, KtVector<PoolRecord>::kUnbounded);  // capacity 0 allocates nothing: cannot fail
  uint32_t count = 0;
  KtPoolFactory* const* factories = KtPoolFactory::standardFactories(count);
  // registration at start-up: a full table was already logged
  for (uint32_t i = 0; i < count; ++i) (void)registerFactory(factories[i]);
}

KtMemoryMap::~KtMemoryMap() {
  for (uint32_t i = m_pools.count(); i-- > 0;) destroyRecord(m_pools[i]);
}

void KtMemoryMap::destroyRecord(const PoolRecord& record) {
  record.pool->~KtIAllocPool();
  (void)m_allocator->deallocate(record.pool);  // a block of this pool: only a foreign pointer is refused
  // the managed block goes back too, so a map that is destroyed leaves nothing behind
  // a block of this pool: only a foreign pointer is refused
  if (record.memory) (void)record.memorySource->deallocate(record.memory);
}

KtErrorCode KtMemoryMap::registerFactory(KtPoolFactory* factory) {
  for (KtPoolFactory* known : m_factories)
    if (KtString::compareNoCase(known->getTag(), factory->getTag()) == 0) return KtError::setLast(KtErr::kInvalid);
  return m_factories.append(factory);
}

KtIAllocPool* KtMemoryMap::findPool(const char* poolName) {
  if (!poolName) return nullptr;
  // pool names hold 31 characters; a longer name asked for matches on those
  char bounded[sizeof(KtPoolParams::name)];
  KtString::copyBounded(bounded, poolName, sizeof bounded);
  PoolEntry* entry = m_poolTable.find(bounded);
  return entry ? entry->pool : nullptr;
}

KtIAllocPool* KtMemoryMap::fakeVirtualPoolFor(uint32_t pagesize) {
  if (m_fakeCount == 0 || !m_fakeVirtualPools) return nullptr;
  for (uint32_t i = m_fakeCount; i-- > 0;)
    if (m_fakeAddressSpaces && m_fakeAddressSpaces[i] && m_fakeAddressSpaces[i]->granularity == pagesize)
      return m_fakeVirtualPools[i];
  return m_fakeVirtualPools[0];
}

KtErrorCode KtMemoryMap::load(KtIXmlReader& reader, const char* source) {
  Loader loader{*this, reader, Refusals{"", source ? source : "memory map file", reader}};
  auto fail = [&](const char* what) {
    KtLog::outputArgs("memory", "memory map: %s at line %u\n", what, reader.getLine());
    return KtError::setLast(KtErr::kInvalid);
  };
  if (reader.begin() != 0) return fail("unreadable document");
  KtXmlReaderNode root;
  if (reader.findNode(root, KtXmlReaderNode::kElement, "memorymap") != 0) return fail("no \"memorymap\" root");
  KtPoolSettings settings;
  KtPoolElement element;
  loader.refusals.tag = "memorymap";
  if (readAttributes(reader, &settings, &element, KtPoolElement::kName, nullptr, loader.refusals) != 0)
    return fail("unreadable attributes");
  if (!(element.present & KtPoolElement::kName)) return fail("the root has no \"name\"");
  m_name = element.name;
  loader.refusals.map = m_name.c_str();
  if (loader.buildLevel(nullptr, settings) != 0) return fail("malformed document");
  if (reader.end() != 0) return fail("document does not end cleanly");
  return loader.failure() ? KtError::setLast(loader.failure()) : 0;
}
