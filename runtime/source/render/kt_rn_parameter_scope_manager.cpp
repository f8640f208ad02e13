// Scope declarations, the one-time layout of values and bindings, and the writes through them.
#include "render/kt_rn_parameter_scope_manager.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/math/kt_matrix4.h"
#include "gfx/kt_gfx_object.h"
#include "render/kt_render_parameter_scope.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_command_queue.h"
#include "render/kt_rn_scene_command_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Makes the render objects of "RParamScope" proxies; a destroyed one withdraws its pending record.
class KtRnParameterScopeManager::Factory final : public KtRnObjectFactory {
public:
  explicit Factory(KtRnParameterScopeManager* manager) : m_manager(manager) {}
  KtRnRenderObject* create(const void*) override {
    // The description is not read: a scope object starts empty and gets its name later through a
    // kResolve command.
    return ktPoolNew<KtRnParameterScope>(m_manager->allocator(), m_manager);
  }
  // The pending record holds a plain pointer to the object, so it must go before the object is
  // freed, or resolvePending() would write through a dangling pointer.
  void destroy(KtRnRenderObject* object) override {
    auto* scope = static_cast<KtRnParameterScope*>(object);
    m_manager->removePending(scope);
    ktPoolDelete(m_manager->allocator(), scope);
  }

private:
  KtRnParameterScopeManager* m_manager;
};

namespace {

// Returns zeroed memory for count elements, aligned to at least 16 bytes. No constructors run, so
// the zero bytes serve as the initial state: the slot words start as null pointers, and Record
// elements still need placement new.
template <class T>
T* allocateArray(KtIAllocPool* pool, uint64_t count, uint32_t alignment = alignof(T)) {
  if (count == 0) count = 1;  // a real block, so a null always means no memory
  // The product is formed in 64 bits and checked before it is narrowed to the allocator's 32-bit
  // size.
  if (count * sizeof(T) > 0xFFFFFFF0ull) return nullptr;
  void* block = pool->allocateAligned(uint32_t(count * sizeof(T)), alignment < 16 ? 16 : alignment);
  if (block != nullptr) std::memset(block, 0, size_t(count * sizeof(T)));
  return static_cast<T*>(block);
}

} // namespace

KtRnParameterScopeManager::KtRnParameterScopeManager(KtIAllocPool* allocator)
    : m_allocator(allocator), m_scopes(allocator), m_scopeList(allocator), m_symbols(allocator),
      m_materials(allocator), m_blocks(allocator), m_sets(allocator), m_pending(allocator), m_names(allocator),
      m_slots(allocator) {
  // nothing allocated yet: only the maxima are set, so these cannot fail
  (void)m_scopeList.setCapacity(0, KtVector<KtRnScope*>::kUnbounded);
  (void)m_symbols.setCapacity(0, KtVector<Symbol>::kUnbounded);
  (void)m_materials.setCapacity(0, KtVector<MaterialParameter>::kUnbounded);
  (void)m_blocks.setCapacity(0, KtVector<Block>::kUnbounded);
  (void)m_sets.setCapacity(0, KtVector<KtRnScopeSet*>::kUnbounded);
  (void)m_pending.setCapacity(0, KtVector<Pending>::kUnbounded);
  (void)m_names.setCapacity(0, KtVector<char*>::kUnbounded);
  (void)m_slots.setCapacity(0, KtVector<KtRnTextureSlot*>::kUnbounded);
  // The default scope is the first one added and so has index 0. Calls such as findParameter(name,
  // 0) count on that. If it cannot be made, m_default is not set here and getScopeSet() fails.
  if (addScope(kDefaultScopeName) == 0) m_default = m_scopeList[0];
}

// m_services is set just after the plugin was accepted, so a manager that was not registered skips
// that part. The storage goes while m_scopeList still has its entries, because releaseStorage()
// takes the number of records from it.
KtRnParameterScopeManager::~KtRnParameterScopeManager() {
  if (m_services != nullptr) {
    m_services->unregisterFactory(m_factory);
    (void)m_services->removePlugin(this);  // absent only when the registration failed
  }
  if (m_factory != nullptr) ktPoolDelete(m_allocator, m_factory);
  releaseStorage();
  for (Pending& pending : m_pending) ktPoolFree(m_allocator, pending.name);
  for (KtRnScopeSet* set : m_sets) ktPoolDelete(m_allocator, set);
  for (KtRnScope* scope : m_scopeList) ktPoolDelete(m_allocator, scope);
  for (char* name : m_names) ktPoolFree(m_allocator, name);
}

// Frees all that layOut() allocated and the texture slots made since. Each pointer is cleared, so
// a second call, such as the destructor's after a failed build, finds nothing left to free.
void KtRnParameterScopeManager::releaseStorage() {
  for (KtRnTextureSlot* slot : m_slots) ktPoolFree(m_allocator, slot);
  m_slots.clear();
  if (m_records != nullptr) {
    // The records were built by placement new in raw memory, so their destructors are called by
    // hand. The scope count still matches, as addScope() refuses new scopes once built.
    for (uint32_t i = 0; i < m_scopeList.count(); ++i) m_records[i].~Record();
    ktPoolFree(m_allocator, m_records);
  }
  for (Block& block : m_blocks) {
    if (block.copies != nullptr) ktPoolFree(m_allocator, block.copies);
    block.copies = nullptr;
  }
  for (void* storage : {static_cast<void*>(m_blockStorage), static_cast<void*>(m_symbolWords),
                        static_cast<void*>(m_vectorValues), static_cast<void*>(m_textureWords),
                        static_cast<void*>(m_ranges), static_cast<void*>(m_bindings)}) {
    if (storage != nullptr) ktPoolFree(m_allocator, storage);
  }
  m_records = nullptr;
  m_blockStorage = nullptr;
  m_symbolWords = m_textureWords = nullptr;
  m_vectorValues = nullptr;
  m_ranges = nullptr;
  m_bindings = nullptr;
  m_rangeCount = m_bindingCount = 0;
}

KtErrorCode KtRnParameterScopeManager::registerWithRenderer(KtRnServices& services) {
  KT_FAIL_IF(m_services != nullptr, KtErr::kAlreadyExists, "parameter scopes: already registered");
  m_factory = ktPoolNew<Factory>(m_allocator, this);
  KT_FAIL_IF(m_factory == nullptr, KtErr::kNoMemory, "parameter scopes: no memory for the factory");
  if (KtErrorCode code = services.addPlugin(this)) return code;
  // Set before the factory is registered, so if that last step fails the destructor still
  // withdraws the plugin.
  m_services = &services;
  return services.registerFactory(&KtRenderParameterScope::s_typeInfo, m_factory);
}

// Makes a copy owned by m_names, which the destructor frees. Scopes, symbols and materials keep
// such copies, so callers need not keep their strings alive.
char* KtRnParameterScopeManager::copyName(const char* name) {
  const size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(m_allocator->allocateAligned(uint32_t(length + 1), 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, name, length + 1);
  if (m_names.append(copy) != 0) {
    ktPoolFree(m_allocator, copy);
    return nullptr;
  }
  return copy;
}

// Adds a scope whose index equals its place in m_scopeList; m_records is later indexed by the same
// number. On failure the scope is removed again, while the copied name stays in m_names until the
// destructor.
KtErrorCode KtRnParameterScopeManager::addScope(const char* name) {
  KT_FAIL_IF(m_built, KtErr::kNotAllowed, "parameter scopes: scope '%s' declared after the build", name);
  if (m_scopes.find(name) != nullptr) return KtError::setLast(KtErr::kAlreadyExists);
  char* key = copyName(name);
  auto* scope = ktPoolNew<KtRnScope>(m_allocator, KtRnScope{m_allocator, m_scopeList.count(), this});
  if (key == nullptr || scope == nullptr || m_scopeList.append(scope) != 0) {
    if (scope != nullptr) ktPoolDelete(m_allocator, scope);
    return KT_FAIL(KtErr::kNoMemory, "parameter scopes: no memory for scope '%s'", name);
  }
  if (KtErrorCode code = m_scopes.insert(key, scope)) {
    m_scopeList.remove(m_scopeList.count() - 1);
    ktPoolDelete(m_allocator, scope);
    return KtError::setLast(code);
  }
  return 0;
}

KtRnScope* KtRnParameterScopeManager::findScope(const char* name) {
  KtRnScope** scope = m_scopes.find(name);
  return scope != nullptr ? *scope : nullptr;
}

// Returns a set that contains the wanted scopes, making one if none does. A larger set will do: a
// request for A is met by an existing set of default, A and B. Undeclared names are logged and
// dropped, and names past the 32nd scope found are ignored.
KtRnScopeSet* KtRnParameterScopeManager::getScopeSet(const char* const* names, uint32_t count) {
  if (m_built) {
    (void)KT_FAIL(KtErr::kNotAllowed, "parameter scopes: no new scope set after the build");
    return nullptr;
  }
  KtRnScope* wanted[32];
  uint32_t wantedCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    KtRnScope* scope = findScope(names[i]);
    if (scope == nullptr) {
      // a name no scope was declared for would give the set a member without storage
      KtLog::outputArgs("ENGINE", "parameter scopes: scope '%s' is not declared; left out of the set\n", names[i]);
      continue;
    }
    if (wantedCount < 32) wanted[wantedCount++] = scope;
  }
  // A request without names gets the first set, which like all sets contains the default scope.
  if (count == 0 && m_sets.count() != 0) return m_sets[0];
  for (KtRnScopeSet* set : m_sets) {
    bool all = true;
    for (uint32_t i = 0; i < wantedCount && all; ++i) {
      all = std::find(set->scopes.begin(), set->scopes.end(), wanted[i]) != set->scopes.end();
    }
    if (all) return set;
  }
  // The index is the set's place in m_sets and also its row in the block, symbol, vector and
  // texture storage.
  auto* set = ktPoolNew<KtRnScopeSet>(m_allocator, m_allocator, m_sets.count());
  if (set != nullptr) (void)set->scopes.setCapacity(0, KtVector<KtRnScope*>::kUnbounded);  // cannot fail
  // The default scope goes in first, and the loop below skips it, so it is in each set once. That
  // is why a write through the default scope reaches all sets.
  bool ok = set != nullptr && m_default != nullptr && set->scopes.append(m_default) == 0;
  for (uint32_t i = 0; i < wantedCount && ok; ++i) {
    if (wanted[i] != m_default) ok = set->scopes.append(wanted[i]) == 0;
  }
  if (!ok || m_sets.append(set) != 0) {
    if (set != nullptr) ktPoolDelete(m_allocator, set);
    (void)KT_FAIL(KtErr::kNoMemory, "parameter scopes: no memory for a scope set");
    return nullptr;
  }
  return set;
}

// Declaring a name twice is harmless: the second call finds the first and returns 0.
KtErrorCode KtRnParameterScopeManager::declareShaderSymbol(const char* name) {
  KT_FAIL_IF(m_built, KtErr::kNotAllowed, "parameter scopes: symbol '%s' declared after the build", name);
  if (hasShaderSymbol(name)) return 0;
  const char* key = copyName(name);
  KT_FAIL_IF(key == nullptr || m_symbols.append(Symbol{key, 0}) != 0, KtErr::kNoMemory,
             "parameter scopes: no memory for symbol '%s'", name);
  return 0;
}

bool KtRnParameterScopeManager::hasShaderSymbol(const char* name) const {
  for (const Symbol& symbol : m_symbols)
    if (std::strcmp(symbol.name, name) == 0) return true;
  return false;
}

KtRnParameterScopeManager::MaterialParameter* KtRnParameterScopeManager::findMaterial(const char* name) {
  for (MaterialParameter& parameter : m_materials)
    if (std::strcmp(parameter.name, name) == 0) return &parameter;
  return nullptr;
}

// Returns the parameter's index within its kind. A known name returns its index even after the
// build, and the value and sampler of the first declaration stay.
int32_t KtRnParameterScopeManager::declareMaterial(const char* name, uint32_t kind, const float* value,
                                                   uint32_t sampler) {
  if (MaterialParameter* known = findMaterial(name)) return int32_t(known->index);
  if (m_built) {
    (void)KT_FAIL(KtErr::kNotAllowed, "parameter scopes: parameter '%s' declared after the build", name);
    return -1;
  }
  // Vectors and textures are numbered separately, as they live in separate arrays: a vector, a
  // texture and another vector get 0, 0 and 1.
  MaterialParameter parameter{copyName(name), kind == 0 ? m_vectorCount : m_textureCount, kind, {}, sampler};
  if (value != nullptr) std::memcpy(parameter.value, value, sizeof(parameter.value));
  if (parameter.name == nullptr || m_materials.append(parameter) != 0) {
    (void)KT_FAIL(KtErr::kNoMemory, "parameter scopes: no memory for parameter '%s'", name);
    return -1;
  }
  // Counted after the append succeeded, so a failed declaration leaves no gap in the numbering.
  ++(kind == 0 ? m_vectorCount : m_textureCount);
  return int32_t(parameter.index);
}

int32_t KtRnParameterScopeManager::declareVectorParameter(const char* name, const float defaultValue[4]) {
  return declareMaterial(name, 0, defaultValue, 0);
}

int32_t KtRnParameterScopeManager::declareTextureParameter(const char* name, uint32_t defaultSampler) {
  return declareMaterial(name, 1, nullptr, defaultSampler);
}

// A register takes 16 bytes, so a block of 10 registers needs 160 bytes in each set.
KtErrorCode KtRnParameterScopeManager::addConstantBlock(KtGfxConstantBlock* block) {
  KT_FAIL_IF(m_built, KtErr::kNotAllowed, "parameter scopes: constant block added after the build");
  KT_FAIL_IF(block == nullptr, KtErr::kInvalid, "parameter scopes: no constant block");
  return m_blocks.append(Block{block, nullptr, block->getRegisterCount() * 16});
}

// Before the build the value is just stored, and build() writes it out. Afterwards it goes through
// the symbol's range in the default scope.
void KtRnParameterScopeManager::setSymbolSampler(const char* name, uint32_t sampler) {
  if (!m_built) {
    for (Symbol& symbol : m_symbols)
      if (std::strcmp(symbol.name, name) == 0) symbol.sampler = sampler;
    return;
  }
  writeSampler(findParameter(name, 0), sampler);
}

// Adds one destination for a name as seen from one scope. The first use of the name in that scope
// opens a range and later uses raise its count. The range's first field is a placeholder until
// build() has sorted the bindings.
KtErrorCode KtRnParameterScopeManager::registerBinding(uint32_t scope, const char* name, uint32_t set,
                                                       void* destination, uint32_t size, bool slot,
                                                       uint32_t& counter) {
  Record& record = m_records[scope];
  uint32_t range = 0;
  if (uint32_t* known = record.find(name)) {
    range = *known;
    ++m_ranges[range].count;
  } else {
    range = counter++;
    if (KtErrorCode code = record.insert(name, range)) return KtError::setLast(code);
    m_ranges[range] = {range, 1};
  }
  m_bindings[m_bindingCount++] = {range, set, destination, size, slot ? 1u : 0u};
  return 0;
}

// Allocates the storage for all sets at once, from the declarations made so far. After a failure
// nothing stays allocated and the declarations are still there.
KtErrorCode KtRnParameterScopeManager::layOut() {
  const uint32_t sets = m_sets.count();
  uint64_t blockBytes = 0;
  uint32_t blockParameters = 0;
  for (const Block& block : m_blocks) {
    blockBytes += block.size;
    blockParameters += block.block->getEntryCount();
  }
  // The number of names registered for one scope in one set.
  const uint64_t perScope = uint64_t(blockParameters) + m_symbols.count() + m_materials.count();
  uint64_t memberships = 0;
  for (const KtRnScopeSet* set : m_sets) memberships += set->scopes.count();
  m_blockStorage = allocateArray<uint8_t>(m_allocator, sets * blockBytes, 16);
  m_symbolWords = allocateArray<KtRnTextureSlot*>(m_allocator, uint64_t(sets) * m_symbols.count());
  m_vectorValues = allocateArray<float>(m_allocator, uint64_t(sets) * m_vectorCount * 4, 16);
  m_textureWords = allocateArray<KtRnTextureSlot*>(m_allocator, uint64_t(sets) * m_textureCount);
  // The largest number of ranges possible, one per scope and name. The bindings below are exact,
  // one per membership and name: with the sets {default} and {default, A} and 5 names there are at
  // most 10 ranges and exactly 15 bindings.
  m_ranges = allocateArray<KtRnParameterRange>(m_allocator, m_scopeList.count() * perScope);
  m_bindings = allocateArray<KtRnParameterBinding>(m_allocator, memberships * perScope);
  m_records = allocateArray<Record>(m_allocator, m_scopeList.count());
  bool ok = m_blockStorage && m_symbolWords && m_vectorValues && m_textureWords && m_ranges && m_bindings && m_records;
  // After a failure the remaining blocks get a null, so releaseStorage() can walk all of them.
  for (Block& block : m_blocks) {
    block.copies = ok ? allocateArray<uint8_t*>(m_allocator, sets) : nullptr;
    ok = ok && block.copies != nullptr;
  }
  if (!ok) {
    // The records are still raw memory here, so they are freed without destructors and cleared
    // before releaseStorage() could try to destroy them.
    if (m_records != nullptr) ktPoolFree(m_allocator, m_records);
    m_records = nullptr;
    releaseStorage();
    return KT_FAIL(KtErr::kNoMemory, "parameter scopes: no memory to lay out %u sets", sets);
  }
  for (uint32_t i = 0; i < m_scopeList.count(); ++i) new (m_records + i) Record(m_allocator);
  uint8_t* copy = m_blockStorage;
  for (uint32_t set = 0; set < sets; ++set) {
    // The copies of one set lie side by side. With blocks of 64 and 32 bytes, set 0 has them at 0
    // and 64, set 1 at 96 and 160.
    for (Block& block : m_blocks) {
      block.copies[set] = copy;
      copy += block.size;
    }
  }
  return 0;
}

// Runs once, after all declarations: lays out the storage, registers each destination under each
// scope of its set, sorts the bindings by range and then writes the start values. From then on,
// declaring anything new is refused.
KtErrorCode KtRnParameterScopeManager::build(KtRenderPipeline* pipeline) {
  KT_FAIL_IF(m_built, KtErr::kAlreadyStarted, "parameter scopes: built already");
  // Makes sure there is at least one set, the one holding just the default scope.
  if (m_sets.count() == 0 && getScopeSet(nullptr, 0) == nullptr) return KtError::setLast(KtErr::kNoMemory);
  if (KtErrorCode code = layOut()) return code;
  uint32_t counter = 0;
  KtErrorCode code = 0;
  for (KtRnScopeSet* set : m_sets) {
    const uint32_t i = set->index;
    for (KtRnScope* scope : set->scopes) {
      // The destinations below depend on the set and not on the scope. Scopes of one set thus
      // share storage, and for the same name the last write through any of them wins.
      const uint32_t v = scope->index;
      for (Block& block : m_blocks) {
        uint8_t* at = block.copies[i];
        for (uint32_t p = 0; p < block.block->getEntryCount() && code == 0; ++p) {
          const KtGfxConstantEntry* entry = block.block->getEntry(p);
          const uint32_t size = entry->registerCount * 16;
          code = registerBinding(v, entry->name, i, at, size, false, counter);
          // The entries fill the block's copy end to end in entry order, so each size has to be
          // added even when the entry's name is already known.
          at += size;
        }
      }
      for (uint32_t s = 0; s < m_symbols.count() && code == 0; ++s) {
        // The destination is the word that holds the slot pointer, not the slot itself, which
        // slotAt() makes on demand.
        code = registerBinding(v, m_symbols[s].name, i, &m_symbolWords[i * m_symbols.count() + s], 4, true, counter);
      }
      for (const MaterialParameter& parameter : m_materials) {
        if (code != 0) break;
        if (parameter.kind == 1) {
          code = registerBinding(v, parameter.name, i, &m_textureWords[i * m_textureCount + parameter.index], 4, true,
                                 counter);
        } else {
          // One row of vectors per set, 4 floats each: with 5 vectors, parameter 2 of set 1 starts
          // at float 28.
          code = registerBinding(v, parameter.name, i, &m_vectorValues[(parameter.index + i * m_vectorCount) * 4], 16,
                                 false, counter);
        }
      }
    }
  }
  // Releases the whole layout; m_built is still false.
  if (code != 0) {
    releaseStorage();
    return KT_FAIL(code, "parameter scopes: build failed");
  }
  m_rangeCount = counter;
  // Brings the bindings of a range together, and within it those of a set. Two names in the sets
  // {default} and {default, A} register as ranges 0, 1, 0, 1, 2, 3 and sort to 0, 0, 1, 1, 2, 3.
  std::stable_sort(m_bindings, m_bindings + m_bindingCount,
                   [](const KtRnParameterBinding& a, const KtRnParameterBinding& b) {
                     return a.range != b.range ? a.range < b.range : a.set < b.set;
                   });
  // A running sum of the counts gives each range its start: counts 2, 2, 1, 1 give 0, 2, 4, 5.
  uint32_t first = 0;
  for (uint32_t r = 0; r < m_rangeCount; ++r) {
    m_ranges[r].first = first;
    first += m_ranges[r].count;
  }
  // Must come before the calls below, since findParameter(), rangeOf() and bindPipelineTargets()
  // do nothing until it is set.
  m_built = true;
  // Comes before the samplers because writeSampler() makes no slots: a symbol's sampler takes hold
  // where a target has already created one.
  bindPipelineTargets(pipeline);
  for (const Symbol& symbol : m_symbols) writeSampler(findParameter(symbol.name, 0), symbol.sampler);
  applyDefaults();
  return 0;
}

// Connects each render target that names a shader symbol to that symbol in the target's own scope.
// Targets whose symbol is unknown in the scope are skipped.
void KtRnParameterScopeManager::bindPipelineTargets(KtRenderPipeline* pipeline) {
  if (pipeline == nullptr || !m_built) return;
  for (uint32_t scope = 0; scope < m_scopeList.count(); ++scope) {
    for (auto& pair : pipeline->renderTargets()) {
      KtRenderTarget* target = pair.value;
      if (target->scope != scope || target->shaderSymbol.isEmpty()) continue;
      uint32_t* range = m_records[scope].find(target->shaderSymbol.c_str());
      if (range == nullptr) continue;
      // a target of another kind has no adaptor and stays unbound
      if (const KtRnTextureResource* adaptor = pipeline->getTextureResource(target)) writeResource(*range, adaptor);
    }
  }
}

void KtRnParameterScopeManager::applyDefaults() {
  for (const MaterialParameter& parameter : m_materials) {
    const uint32_t handle = findParameter(parameter.name, 0);
    if (parameter.kind == 1) {
      if (parameter.sampler != 0) writeSampler(handle, parameter.sampler);
    } else {
      // Handles from scope 0 cover all sets, so one write puts the default value everywhere.
      writeVectors(handle, parameter.value, 1);
    }
  }
}

// Looks a name up in one scope and returns its range index as the handle for the write methods.
// Before the build, or for a bad scope index, a null or an unknown name, the result is
// kNoParameter.
uint32_t KtRnParameterScopeManager::findParameter(const char* name, uint32_t scopeIndex) {
  if (!m_built || m_records == nullptr || scopeIndex >= m_scopeList.count() || name == nullptr) return kNoParameter;
  uint32_t* range = m_records[scopeIndex].find(name);
  // callers keep handles in 16 bits: a range past that would alias another one
  return range != nullptr && *range < kNoParameter ? *range : kNoParameter;
}

// Null before the build and for a handle past the last range; the write methods then return
// without doing anything.
const KtRnParameterRange* KtRnParameterScopeManager::rangeOf(uint32_t handle) const {
  return m_built && handle < m_rangeCount ? &m_ranges[handle] : nullptr;
}

// Writes a value to the destinations of one set. The scan relies on the sort in build(), which
// puts a set's bindings next to each other. If the set is not in the range, the scan reaches the
// end and nothing is written.
void KtRnParameterScopeManager::writeForSet(uint32_t range, const void* value, uint32_t size, uint32_t set) {
  const KtRnParameterRange* r = rangeOf(range);
  if (r == nullptr || m_sets.count() == 0) return;
  // the scan stays inside the range: past it lie other parameters' destinations
  uint32_t at = r->first;
  const uint32_t end = r->first + r->count;
  while (at < end && m_bindings[at].set != set) ++at;
  // Destinations per set. A name that occurs in two constant blocks has 6 bindings in the default
  // scope for 3 sets, so 2 are written.
  const uint32_t n = r->count / m_sets.count();
  for (uint32_t i = 0; i < n && at + i < end; ++i) {
    const KtRnParameterBinding& binding = m_bindings[at + i];
    // The smaller size limits the copy: an entry of 3 registers takes the first 48 bytes of a
    // longer value, and an entry larger than the value keeps its remaining bytes.
    if (!binding.isSlot) std::memcpy(binding.destination, value, std::min(size, binding.size));
  }
}

void KtRnParameterScopeManager::setMatrixForSet(uint32_t range, const KtMatrix4& value, uint32_t set) {
  writeForSet(range, &value, sizeof(value), set);
}

void KtRnParameterScopeManager::setVectorForSet(uint32_t range, const float value[4], uint32_t set) {
  writeForSet(range, value, 16, set);
}

void KtRnParameterScopeManager::setVectorAll(uint32_t range, const float value[4]) { writeVectors(range, value, 1); }

// Writes to all destinations of the range, that is, in each set that contains the scope. The copy
// is cut to the destination: 4 vectors written to an entry of 2 registers copy 32 bytes.
void KtRnParameterScopeManager::writeVectors(uint32_t range, const float* vectors, uint32_t count) {
  const KtRnParameterRange* r = rangeOf(range);
  if (r == nullptr) return;
  for (uint32_t i = r->first; i < r->first + r->count; ++i) {
    const KtRnParameterBinding& binding = m_bindings[i];
    // a texture destination holds a slot pointer, never vector bytes
    if (!binding.isSlot) std::memcpy(binding.destination, vectors, std::min<uint32_t>(count * 16, binding.size));
  }
}

// Gives the slot behind a binding, or null for a vector binding. With make set, an empty word gets
// a new slot; otherwise an empty word comes back as null.
KtRnTextureSlot* KtRnParameterScopeManager::slotAt(const KtRnParameterBinding& binding, bool make) {
  if (!binding.isSlot) return nullptr;
  auto** word = static_cast<KtRnTextureSlot**>(binding.destination);
  if (*word == nullptr && make) {
    auto* slot = static_cast<KtRnTextureSlot*>(m_allocator->allocateAligned(sizeof(KtRnTextureSlot), 16));
    // The slot enters m_slots before the word points to it, so releaseStorage() will find it. If
    // the list cannot grow, the slot is freed and the word stays null.
    if (slot == nullptr || m_slots.append(slot) != 0) {
      if (slot != nullptr) ktPoolFree(m_allocator, slot);
      (void)KT_FAIL(KtErr::kNoMemory, "parameter scopes: no memory for a texture slot");
      return nullptr;
    }
    *word = new (slot) KtRnTextureSlot();
  }
  return *word;
}

// Copies the binding into the slot of each set that contains the scope. A null binding sets just
// the kind to 0 and leaves the slot's sampler as it was; this too creates missing slots.
void KtRnParameterScopeManager::writeTexture(uint32_t range, const KtRnBinding* binding) {
  const KtRnParameterRange* r = rangeOf(range);
  if (r == nullptr) return;
  for (uint32_t i = r->first; i < r->first + r->count; ++i) {
    KtRnTextureSlot* slot = slotAt(m_bindings[i], true);
    if (slot == nullptr) continue;
    if (binding != nullptr) slot->binding = *binding;
    else slot->binding.kind = 0;
  }
}

void KtRnParameterScopeManager::writeSampler(uint32_t range, uint32_t sampler) {
  const KtRnParameterRange* r = rangeOf(range);
  if (r == nullptr) return;
  for (uint32_t i = r->first; i < r->first + r->count; ++i)
    if (KtRnTextureSlot* slot = slotAt(m_bindings[i], false)) slot->sampler = sampler;
}

// Lets the resource fill in the binding of each slot directly. The sampler is a separate field of
// the slot and is not passed along.
void KtRnParameterScopeManager::writeResource(uint32_t range, const KtRnTextureResource* resource) {
  const KtRnParameterRange* r = rangeOf(range);
  if (r == nullptr || resource == nullptr) return;
  for (uint32_t i = r->first; i < r->first + r->count; ++i)
    if (KtRnTextureSlot* slot = slotAt(m_bindings[i], true)) resource->getBinding(&slot->binding);
}

// The row has one word per symbol, in declaration order. A word is null until something has been
// bound to that symbol in this set.
KtRnTextureSlot** KtRnParameterScopeManager::getSymbolRow(uint32_t set) const {
  return m_symbolWords != nullptr && set < m_sets.count() ? m_symbolWords + set * m_symbols.count() : nullptr;
}

// Uses the same row formula as build(): parameter 2 of set 1 among 5 vectors is (2 + 1 * 5) * 4 =
// 28.
float* KtRnParameterScopeManager::getVectorValue(uint32_t parameter, uint32_t set) const {
  if (m_vectorValues == nullptr || parameter >= m_vectorCount || set >= m_sets.count()) return nullptr;
  return m_vectorValues + (parameter + set * m_vectorCount) * 4;
}

// Null can mean a bad index or storage not laid out, but also a valid parameter for which no slot
// has been made yet.
KtRnTextureSlot* KtRnParameterScopeManager::getTextureValue(uint32_t parameter, uint32_t set) const {
  if (m_textureWords == nullptr || parameter >= m_textureCount || set >= m_sets.count()) return nullptr;
  return m_textureWords[parameter + set * m_textureCount];
}

const uint8_t* KtRnParameterScopeManager::getBlockCopy(uint32_t block, uint32_t set) const {
  if (block >= m_blocks.count() || m_blocks[block].copies == nullptr || set >= m_sets.count()) return nullptr;
  return m_blocks[block].copies[set];
}

// Appends a command record followed by the set's bytes for each vertex or pixel block; blocks of
// other types are skipped. If the buffer runs out, the records appended before stay in it and an
// error is returned.
KtErrorCode KtRnParameterScopeManager::writeConstantBlocks(KtRnSceneCommandBuffer& buffer, uint32_t set) const {
  // Nothing to write counts as success, also for a set index out of range.
  if (!m_built || set >= m_sets.count()) return 0;
  for (const Block& block : m_blocks) {
    uint16_t command = 0;
    if (KtObjectTypeInfo::isA(block.block->getType(), &KtGfxVSConstantBlock::s_typeInfo))
      command = KtRnCommandOp::kVertexConstantBlock;
    else if (KtObjectTypeInfo::isA(block.block->getType(), &KtGfxPSConstantBlock::s_typeInfo))
      command = KtRnCommandOp::kPixelConstantBlock;
    else
      continue;
    void* record = buffer.append(sizeof(KtRnConstantBlockCommand));
    KT_FAIL_IF(record == nullptr, KtErr::kNoRoom, "scene commands: no room for a constant block");
    const KtRnConstantBlockCommand values = KtRnConstantBlockCommand::make(command, block.block, block.size);
    std::memcpy(record, &values, sizeof(values));
    // The constant bytes start on a 16-byte boundary, so padding may lie between the record and
    // its data.
    void* bytes = buffer.append(block.size, 16);
    KT_FAIL_IF(bytes == nullptr, KtErr::kNoRoom, "scene commands: no room for %u constant bytes", block.size);
    std::memcpy(bytes, block.copies[set], block.size);
    buffer.alignTo(4);
  }
  return 0;
}

// Lists the symbols that a shader uses both as a texture and as a sampler; one without the other
// is left out. The count is set to 0 first and gets its final value at the end, so a caller sees 0
// after a failure.
KtErrorCode KtRnParameterScopeManager::bindShaderSymbols(const KtGfxShaderQueries& shader,
                                                         KtRnSymbolRecord out[kMaxStageSymbols],
                                                         uint32_t* count) const {
  *count = 0;
  uint32_t found = 0;
  for (uint32_t s = 0; s < m_symbols.count(); ++s) {
    const int32_t texture = shader.findTexture(m_symbols[s].name);
    char sampler[64];
    std::snprintf(sampler, sizeof(sampler), "%s", m_symbols[s].name);
    const int32_t unit = shader.findSampler(sampler);
    if (texture < 0 || unit < 0) continue;
    // Symbols beyond the limit are still counted but not stored, so the error can give the full
    // number.
    if (found < kMaxStageSymbols) {
      // Holds the symbol's index, which is also its column in getSymbolRow(), and both units in
      // one word: texture 2 with sampler 5 gives 0x0205.
      out[found] = {uint16_t(s), uint16_t((texture << 8) | (unit & 0xFF)), {}};
    }
    ++found;
  }
  KT_FAIL_IF(found > kMaxStageSymbols, KtErr::kNoRoom, "parameter scopes: %u symbols on one shader stage, at most %u",
             found, kMaxStageSymbols);
  *count = found;
  return 0;
}

// The record owns its copy of the name, which is freed by resolvePending(), removePending() or the
// destructor, whichever comes first.
KtErrorCode KtRnParameterScopeManager::addPending(KtRnParameterScope* object, const char* name) {
  const size_t length = std::strlen(name);
  auto* copy = static_cast<char*>(m_allocator->allocateAligned(uint32_t(length + 1), 1));
  KT_FAIL_IF(copy == nullptr, KtErr::kNoMemory, "parameter scopes: no memory to resolve '%s'", name);
  std::memcpy(copy, name, length + 1);
  if (KtErrorCode code = m_pending.append(Pending{copy, object})) {
    ktPoolFree(m_allocator, copy);
    return code;
  }
  return 0;
}

void KtRnParameterScopeManager::removePending(KtRnParameterScope* object) {
  for (uint32_t i = 0; i < m_pending.count(); ++i) {
    if (m_pending[i].object != object) continue;
    ktPoolFree(m_allocator, m_pending[i].name);
    m_pending.remove(i);
    return;
  }
}

// Before the build the records simply stay. After it, each is handled once and dropped, also when
// its scope does not exist; the object then keeps the scope it had and no callback runs. The
// callbacks must not add or remove pending records, because the loop holds references into the
// list.
void KtRnParameterScopeManager::resolvePending() {
  if (!m_built) return;
  for (Pending& pending : m_pending) {
    if (KtRnScope* scope = findScope(pending.name)) {
      // The scope is stored before the callbacks, so they can already use the object. Without an
      // update object the pointer is all that changes.
      pending.object->scope = scope;
      if (pending.object->updateObject != nullptr) {
        pending.object->updateObject->onResolved(scope);
        if (!pending.object->resolved.isEmpty()) pending.object->resolved(pending.name, pending.object->updateObject);
      }
    }
    ktPoolFree(m_allocator, pending.name);
  }
  m_pending.clear();
}

// Runs a queued command on the render object. Writes begin with the range handle in the first
// word, and unknown kinds are ignored.
void KtRnParameterScope::execute(const KtRnCommandHeader* header, const void* payload) {
  const auto* words = static_cast<const uint32_t*>(payload);
  switch (header->kind) {
  case KtRnScopeCommand::kSetVector:
    // The vectors start 16 bytes into the payload, after the handle and the vector count.
    m_manager->writeVectors(words[0], reinterpret_cast<const float*>(words + 4), words[1]);
    break;
  case KtRnScopeCommand::kSetTexture: {
    const KtRnBinding* binding = nullptr;
    // The payload carries a pointer, not the binding itself, so the binding must still exist when
    // the command runs. The pointer is copied out bytewise because it lies among 32-bit words.
    std::memcpy(&binding, words + 2, sizeof(binding));
    m_manager->writeTexture(words[0], binding);
    break;
  }
  case KtRnScopeCommand::kSetSampler:
    m_manager->writeSampler(words[0], words[1]);
    break;
  case KtRnScopeCommand::kSetResource: {
    const KtRnTextureResource* resource = nullptr;
    std::memcpy(&resource, words + 2, sizeof(resource));
    m_manager->writeResource(words[0], resource);
    break;
  }
  case KtRnScopeCommand::kResolve: {
    const auto* resolve = static_cast<const KtRenderParameterScope::ResolvePayload*>(payload);
    // The callback and the update object are kept here for resolvePending(), which reads them from
    // the object once the name is looked up.
    resolved = resolve->resolved;
    updateObject = resolve->updateObject;
    (void)m_manager->addPending(this, resolve->name);  // logged; the scope then never resolves
    break;
  }
  default:
    break;
  }
}
