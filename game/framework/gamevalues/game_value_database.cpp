// The layered game-value database: layers, entry blocks, lookups and building values.
#include "framework/gamevalues/game_value_database.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/text/kt_hash.h"
#include "framework/gamevalues/game_value.h"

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

} // namespace

// Entries are carved from blocks so that tens of thousands of them cost few allocations.
struct GameValueDatabase::EntryBlock {
  static constexpr uint32_t kEntries = 255;
  EntryBlock* next;
  uint32_t used;
  GameValueEntry entries[kEntries];
};

uint32_t GameValueDatabase::hashName(const char* name) { return KtHash::djb2(name); }

GameValueDatabase::GameValueDatabase(KtIAllocPool* pool, KtWorkerSet* workers)
    : m_pool(pool), m_workers(workers), m_layers(pool) {
  s_instance = this;
  if (KtErrorCode code = m_layers.setCapacity(0, KtVector<GameValueLayer*>::kUnbounded)) m_initResult = code;
  for (const StandardLayer& standard : kStandardLayers) {
    if (!createLayer(standard.tag, standard.capacity, standard.sorted)) m_initResult = KtErr::kNoMemory;
  }
}

GameValueDatabase::~GameValueDatabase() {
  for (GameValueLayer* layer : m_layers) {
    for (GameValueEntry* entry : layer->entries) GameValue::destroy(m_pool, entry->value);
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
    // Among equal hashes whichever the search meets first is the hit.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(count) - 1;
    while (lo <= hi) {
      const int64_t mid = (lo + hi) / 2;
      const uint32_t h = hashes[mid];
      if (h < nameHash) lo = mid + 1;
      else if (h > nameHash) hi = mid - 1;
      else return layer.entries[static_cast<uint32_t>(mid)];
    }
    return nullptr;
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

KtErrorCode GameValueDatabase::disableLayer(uint32_t layerTag) {
  GameValueLayer* layer = const_cast<GameValueLayer*>(findLayer(layerTag));
  if (!layer) return KtError::setLast(KtErr::kNotFound);
  layer->enabled = 0;
  return 0;
}
