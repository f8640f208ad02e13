// The layered game-value database: layers, entry blocks, lookups and building values.
#include "framework/gamevalues/game_value_database.h"

#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_data_asset_factory.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "world/kt_property_store.h"

#include <atomic>
#include <cstring>
#include <strings.h>

namespace {

GameValueDatabase* s_instance = nullptr;
const GameValueEntry kMissingEntry = {0, 0, nullptr};

// The standard layers in creation order; later layers are searched first.
struct StandardLayer {
  uint32_t tag;
  uint32_t capacity;
  uint32_t sorted;
};
constexpr StandardLayer kStandardLayers[] = {
    {GameValueDatabase::kMain, 42000, 1},
    {GameValueDatabase::kOverrides, 256, 1},
    {GameValueDatabase::kAbTest, 32, 0},
    {GameValueDatabase::kDynamic, 16, 0},
};
constexpr uint32_t kNewLayerCapacity = 100;
constexpr uint32_t kMinIndexedEntries = 64;
constexpr uint32_t kMaxIndexBits = 20;
constexpr uint32_t kShortBucket = 4;

} // namespace

KT_DEFINE_TYPE(GameValueDatabase, "GameValueModule", &KtOtiNullClass);

// Entries are carved from blocks so that tens of thousands of them cost few allocations.
struct GameValueDatabase::EntryBlock {
  static constexpr uint32_t kEntries = 4095;
  EntryBlock* next;
  uint32_t used;
  GameValueEntry entries[kEntries];
};

uint32_t GameValueDatabase::hashName(const char* name) {
  // djb2 four characters a step: h * 33^4 + (c0 * 33^3 + c1 * 33^2 + c2 * 33 + c3) is the
  // same 32-bit result with a shorter dependency chain than one multiply per character.
  if (!name) return KtHash::djb2(name);
  const signed char* p = reinterpret_cast<const signed char*>(name);
  uint32_t h = 5381;
  for (;;) {
    const int32_t c0 = p[0];
    if (!c0) return h;
    const int32_t c1 = p[1];
    if (!c1) return h * 33 + static_cast<uint32_t>(c0);
    const int32_t c2 = p[2];
    if (!c2) return h * 1089 + static_cast<uint32_t>(c0) * 33 + static_cast<uint32_t>(c1);
    const int32_t c3 = p[3];
    if (!c3) return h * 35937 + static_cast<uint32_t>(c0) * 1089 + static_cast<uint32_t>(c1) * 33 + static_cast<uint32_t>(c2);
    h = h * 1185921 + static_cast<uint32_t>(c0) * 35937 + static_cast<uint32_t>(c1) * 1089 +
        static_cast<uint32_t>(c2) * 33 + static_cast<uint32_t>(c3);
    p += 4;
  }
}

GameValueDatabase::GameValueDatabase(KtIAllocPool* pool, KtWorkerSet* workers)
    : m_pool(pool), m_workers(workers), m_layers(pool) {
  static std::atomic<uint32_t> s_made{0};
  m_serial = s_made.fetch_add(1, std::memory_order_relaxed) + 1;
  s_instance = this;
  if (KtErrorCode code = m_layers.setCapacity(0, KtVector<GameValueLayer*>::kUnbounded)) m_initResult = code;
  for (const StandardLayer& standard : kStandardLayers) {
    if (!createLayer(standard.tag, standard.capacity, standard.sorted)) m_initResult = KtErr::kNoMemory;
  }
  m_factory = ktPoolNew<GameValueDataAssetFactory>(pool, this, workers);
  if (!m_factory) m_initResult = KtErr::kNoMemory;
}

GameValueDatabase::~GameValueDatabase() {
  ktPoolDelete(m_pool, m_factory);
  for (GameValueLayer* layer : m_layers) {
    for (GameValueEntry* entry : layer->entries) GameValue::destroy(m_pool, entry->value);
    dropIndex(*layer);
    ktPoolDelete(m_pool, layer);
  }
  while (m_entryBlocks) {
    EntryBlock* next = m_entryBlocks->next;
    (void)m_pool->deallocate(m_entryBlocks);
    m_entryBlocks = next;
  }
  if (s_instance == this) s_instance = nullptr;
}

GameValueDatabase* GameValueDatabase::instance() { return s_instance; }

const GameValueEntry* GameValueDatabase::findValue(const char* name) {
  return s_instance ? s_instance->lookup(name) : &kMissingEntry;
}

bool GameValueDatabase::isReady() { return s_instance && s_instance->m_readiness.isReady(); }

const GameValueEntry* GameValueDatabase::missingEntry() { return &kMissingEntry; }

GameValueLayer* GameValueDatabase::createLayer(uint32_t layerTag, uint32_t capacity, uint32_t sorted) {
  GameValueLayer* layer = ktPoolNew<GameValueLayer>(m_pool, m_pool, layerTag, sorted);
  if (!layer) return nullptr;
  // A capacity the pool refuses only means the vectors start empty and grow later.
  (void)layer->entries.setCapacity(capacity, KtVector<GameValueEntry*>::kUnbounded);
  (void)layer->hashes.setCapacity(layer->entries.capacity(), KtVector<uint32_t>::kUnbounded);
  if (m_layers.append(layer) != 0) {
    ktPoolDelete(m_pool, layer);
    return nullptr;
  }
  return layer;
}

const GameValueLayer* GameValueDatabase::findLayer(uint32_t layerTag) const {
  for (const GameValueLayer* layer : m_layers)
    if (layer->tag == layerTag) return layer;
  return nullptr;
}

GameValueEntry* GameValueDatabase::allocateEntry(uint32_t nameHash) {
  if (!m_entryBlocks || m_entryBlocks->used == EntryBlock::kEntries) {
    auto* block = static_cast<EntryBlock*>(m_pool->allocateAligned(sizeof(EntryBlock), alignof(EntryBlock)));
    if (!block) return nullptr;
    block->next = m_entryBlocks;
    block->used = 0;
    m_entryBlocks = block;
  }
  GameValueEntry* entry = &m_entryBlocks->entries[m_entryBlocks->used++];
  *entry = {nameHash, 0, nullptr};
  return entry;
}

const GameValueEntry* GameValueDatabase::searchLayer(const GameValueLayer& layer, uint32_t nameHash) const {
  const uint32_t count = layer.hashes.count();
  const uint32_t* hashes = layer.hashes.begin();
  if (layer.sorted == 1) {
    // Lower bound without branches on the data: the halving steps depend on the range size
    // only, so they are never mispredicted. Among equal hashes the first is the hit. The
    // bucket index, when built, narrows the range to the hashes sharing the top bits.
    uint32_t first = 0;
    uint32_t n = count;
    if (layer.bucketStarts) {
      const uint32_t bucket = nameHash >> layer.bucketShift;
      first = layer.bucketStarts[bucket];
      n = layer.bucketStarts[bucket + 1] - first;
    }
    if (n == 0) return nullptr;
    if (layer.bucketStarts && n <= kShortBucket) {
      // A bucket holds one or two entries as a rule: reading them directly saves the hash
      // array's cache line, and the first equal one is still the lower bound.
      for (uint32_t i = first; i < first + n; ++i)
        if (layer.entries[i]->nameHash == nameHash) return layer.entries[i];
      return nullptr;
    }
    const uint32_t* base = hashes + first;
    while (n > 1) {
      const uint32_t half = n / 2;
      base = base[half] < nameHash ? base + half : base;
      n -= half;
    }
    base += *base < nameHash;
    const uint32_t index = static_cast<uint32_t>(base - hashes);
    return index < count && hashes[index] == nameHash ? layer.entries[index] : nullptr;
  }
  for (uint32_t i = count; i-- > 0;)
    if (hashes[i] == nameHash) return layer.entries[i];
  return nullptr;
}

const GameValueEntry* GameValueDatabase::lookupHash(uint32_t nameHash) const {
  for (uint32_t i = m_layers.count(); i-- > 0;) {
    const GameValueLayer& layer = *m_layers[i];
    if (layer.enabled != 1 || layer.hashes.isEmpty()) continue;
    if (const GameValueEntry* hit = searchLayer(layer, nameHash)) return hit;
  }
  return &kMissingEntry;
}

const GameValueEntry* GameValueDatabase::lookup(const char* name) const { return lookupHash(hashName(name)); }

bool GameValueDatabase::hasValue(const char* name) const { return lookup(name) != &kMissingEntry; }

uint32_t GameValueDatabase::orIntValues(const char* name) const {
  const uint32_t nameHash = hashName(name);
  uint32_t bits = 0;
  for (uint32_t i = m_layers.count(); i-- > 0;) {
    const GameValueLayer& layer = *m_layers[i];
    if (layer.enabled != 1 || layer.hashes.isEmpty()) continue;
    const GameValueEntry* hit = searchLayer(layer, nameHash);
    if (hit && hit->value) bits |= hit->value->firstWord();
  }
  return bits;
}

KtErrorCode GameValueDatabase::setValue(uint32_t nameHash, uint8_t typeCode, const char* text, uint32_t layerTag) {
  GameValueLayer* layer = const_cast<GameValueLayer*>(findLayer(layerTag));
  if (!layer) layer = createLayer(layerTag, kNewLayerCapacity, 1);
  if (!layer) return KtError::setLast(KtErr::kNoMemory);
  GameValueEntry* entry = allocateEntry(nameHash);
  if (!entry) return KtError::setLast(KtErr::kNoMemory);
  dropIndex(*layer);
  if (KtErrorCode code = layer->entries.append(entry)) {
    --m_entryBlocks->used;  // the entry just carved is the last of the newest block
    return code;
  }
  if (KtErrorCode code = layer->hashes.append(nameHash)) {
    layer->entries.remove(layer->entries.count() - 1);
    --m_entryBlocks->used;
    return code;
  }
  // A value the pool refuses leaves the entry without one: readers see their default.
  if (typeCode <= GameValueCode::kLastKnown) entry->value = GameValue::create(m_pool, typeCode, text);
  return 0;
}

KtErrorCode GameValueDatabase::setValueFromString(const char* name, const char* text, uint32_t layerTag) {
  if (!name || !text) return KtError::setLast(KtErr::kInvalid);
  uint8_t code = GameValueCode::kString;
  if ((text[0] >= '0' && text[0] <= '9') || text[0] == '-') {
    code = std::strchr(text, '.') ? GameValueCode::kFloat : GameValueCode::kInt;
  } else if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0) {
    code = GameValueCode::kBool;
  }
  return setValue(hashName(name), code, text, layerTag);
}

KtErrorCode GameValueDatabase::setAbTestValue(const char* name, const char* text) {
  return setValueFromString(name, text, kAbTest);
}

KtErrorCode GameValueDatabase::setDynamicValue(const char* name, const char* text) {
  return setValueFromString(name, text, kDynamic);
}

KtErrorCode GameValueDatabase::registerAssetFactory(KtDSTAssetTypeRegistry& registry) {
  return registry.registerAssetType(m_factory, GameValueDataAssetFactory::kTypeCode);
}

KtErrorCode GameValueDatabase::unregisterAssetFactory(KtDSTAssetTypeRegistry& registry) {
  if (!m_factory) return KtError::setLast(KtErr::kNoSuchEntry);
  return registry.unregisterAssetType(m_factory);
}

namespace {

// The database's face in the property store: one database lives in the process.
struct NamedDatabase final : KtPropertyObject {
  KtErrorCode publishProperties(KtPropertyStore&, KtPropertyPath, uint32_t) override { return 0; }
};

} // namespace

KtErrorCode GameValueDatabase::registerNamedObject(KtPropertyStore& store) {
  static NamedDatabase named;
  return store.registerObject(&named, kNamedObject);
}

KtErrorCode GameValueDatabase::unregisterNamedObject(KtPropertyStore& store) { return store.unregisterObject(kNamedObject); }

void GameValueDatabase::dropIndex(GameValueLayer& layer) {
  if (!layer.bucketStarts) return;
  (void)m_pool->deallocate(layer.bucketStarts);
  layer.bucketStarts = nullptr;
  layer.bucketShift = 32;
}

void GameValueDatabase::indexLayer(uint32_t layerTag) {
  GameValueLayer* layer = const_cast<GameValueLayer*>(findLayer(layerTag));
  if (!layer) return;
  dropIndex(*layer);
  const uint32_t count = layer->hashes.count();
  // Small layers are searched whole; larger ones get about one bucket per entry.
  if (layer->sorted != 1 || count < kMinIndexedEntries) return;
  uint32_t bits = 6;
  while (bits < kMaxIndexBits && (1u << bits) < count) ++bits;
  const uint32_t buckets = 1u << bits;
  auto* starts = static_cast<uint32_t*>(m_pool->allocateAligned((buckets + 1) * sizeof(uint32_t), 4));
  if (!starts) return;  // the whole-layer search stays correct
  const uint32_t shift = 32 - bits;
  const uint32_t* hashes = layer->hashes.begin();
  uint32_t index = 0;
  for (uint32_t bucket = 0; bucket <= buckets; ++bucket) {
    // Entries out of order (a writer's fault) are left where the bucket walk passes them.
    while (index < count && (hashes[index] >> shift) < bucket) ++index;
    starts[bucket] = index;
  }
  starts[buckets] = count;
  layer->bucketStarts = starts;
  layer->bucketShift = shift;
}

KtErrorCode GameValueDatabase::disableLayer(uint32_t layerTag) {
  GameValueLayer* layer = const_cast<GameValueLayer*>(findLayer(layerTag));
  if (!layer) return KtError::setLast(KtErr::kNotFound);
  layer->enabled = 0;
  return 0;
}
