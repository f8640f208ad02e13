// The render side of shader parameters written by name: scopes, the scope sets scenes draw
// with, and the bindings that carry one write through a scope to every set holding it. Tables
// are declared first, laid out once by build, then written through precomputed ranges.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_hash_map.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "render/kt_rn_object_factory.h"
#include "render/kt_rn_resource.h"
#include "render/kt_rn_services.h"

#include <cstdint>

class KtGfxConstantBlock;
class KtGfxShaderQueries;
class KtRenderParameterScope;
class KtRenderPipeline;
class KtRnParameterScopeManager;
struct KtMatrix4;
struct KtRnSceneCommandBuffer;

// Called on the update side's behalf once the scope's name is resolved.
using KtRnScopeResolved = KtDelegate<void(const char*, KtRenderParameterScope*)>;

// Its address is the handle both sides hold.
struct KtRnScope {
  KtIAllocPool* allocator;
  uint32_t index;  // 0 for the default global scope, then declaration order
  KtRnParameterScopeManager* manager;
  uint32_t getIndex() const { return index; }
};

// The default global scope, then the requested scopes in request order.
struct KtRnScopeSet {
  KtRnScopeSet(KtIAllocPool* pool, uint32_t setIndex) : allocator(pool), index(setIndex), scopes(pool) {}
  KtIAllocPool* allocator;
  uint32_t index;
  KtVector<KtRnScope*> scopes;
  uint32_t getIndex() const { return index; }
};

// What a texture parameter or a shader symbol binds: made on first use, sampler word 0.
struct alignas(16) KtRnTextureSlot {
  KtRnBinding binding;
  uint32_t sampler = 0;
};

struct KtRnParameterRange {
  uint32_t first;
  uint32_t count;
};

// One destination of a range. Value destinations take vectors; slot destinations hold a
// texture slot pointer, and only texture writes touch them.
struct KtRnParameterBinding {
  uint32_t range;
  uint32_t set;
  void* destination;
  uint32_t size;
  uint32_t isSlot;
};

// A {symbol, sampler lookups} record of a shader stage's symbol table.
struct KtRnSymbolRecord {
  uint16_t symbol;
  uint16_t samplers;
  uint32_t unused[3];
};
static_assert(sizeof(KtRnSymbolRecord) == 16);

// The render object behind each update-side scope proxy.
class KtRnParameterScope final : public KtRnRenderObject {
public:
  explicit KtRnParameterScope(KtRnParameterScopeManager* manager) : m_manager(manager) {}
  void execute(const KtRnCommandHeader* header, const void* payload) override;

  KtRnScope* scope = nullptr;
  KtRnScopeResolved resolved;
  KtRenderParameterScope* updateObject = nullptr;

private:
  KtRnParameterScopeManager* m_manager;
};

// Command kinds of "RParamScope" proxies beyond create and destroy.
namespace KtRnScopeCommand {
inline constexpr uint32_t kSetVector = 2;
inline constexpr uint32_t kSetTexture = 3;
inline constexpr uint32_t kSetSampler = 4;
inline constexpr uint32_t kSetResource = 5;
inline constexpr uint32_t kResolve = 6;
} // namespace KtRnScopeCommand

class KtRnParameterScopeManager final : public KtRnPlugin {
public:
  static constexpr const char* kDefaultScopeName = "VyrDefaultGlobal";
  // A handle whose range has no bindings: every write through it does nothing.
  static constexpr uint32_t kNoParameter = 0xFFFFu;
  static constexpr uint32_t kMaxStageSymbols = 32;

  // Declares the default global scope; 12 reported when the allocator refuses.
  explicit KtRnParameterScopeManager(KtIAllocPool* allocator);
  ~KtRnParameterScopeManager() override;
  KtRnParameterScopeManager(const KtRnParameterScopeManager&) = delete;
  KtRnParameterScopeManager& operator=(const KtRnParameterScopeManager&) = delete;

  // Joins the plug-ins and serves "RParamScope" proxies; undone by the destructor.
  [[nodiscard]] KtErrorCode registerWithRenderer(KtRnServices& services);

  // Declaration phase. 17 for a scope name taken, 28 when full, 1 once built.
  [[nodiscard]] KtErrorCode addScope(const char* name);
  KtRnScope* findScope(const char* name);
  // The first set holding every named scope, else a new one. Names of no declared scope are
  // skipped with a log line; null (logged) once built or without memory.
  KtRnScopeSet* getScopeSet(const char* const* names, uint32_t count);
  // A name that exists is left alone.
  [[nodiscard]] KtErrorCode declareShaderSymbol(const char* name);
  // The parameter's index among its kind; a known name keeps its index and first default.
  int32_t declareVectorParameter(const char* name, const float defaultValue[4]);
  int32_t declareTextureParameter(const char* name, uint32_t defaultSampler);
  [[nodiscard]] KtErrorCode addConstantBlock(KtGfxConstantBlock* block);
  void setSymbolSampler(const char* name, uint32_t sampler);
  bool hasShaderSymbol(const char* name) const;

  // Lays out every value and binding; pipeline targets with a shader symbol are bound. 12 on
  // allocation failure (storage stays null), 37 when built already.
  [[nodiscard]] KtErrorCode build(KtRenderPipeline* pipeline);
  bool isBuilt() const { return m_built; }
  // Binds each pipeline target with a shader symbol in its scope (again after the pipeline's
  // graphics objects were made anew).
  void bindPipelineTargets(KtRenderPipeline* pipeline);

  // The handle of name in the scope, kNoParameter when the scope lacks it.
  uint32_t findParameter(const char* name, uint32_t scopeIndex);
  // Writes only the destinations of one set (the default global scope's parameters).
  void setMatrixForSet(uint32_t range, const KtMatrix4& value, uint32_t set);
  void setVectorForSet(uint32_t range, const float value[4], uint32_t set);
  void setVectorAll(uint32_t range, const float value[4]);
  // The render-side form of the proxy commands, for one handle's range.
  void writeVectors(uint32_t range, const float* vectors, uint32_t count);
  void writeTexture(uint32_t range, const KtRnBinding* binding);
  void writeSampler(uint32_t range, uint32_t sampler);
  void writeResource(uint32_t range, const KtRnTextureResource* resource);

  KtRnTextureSlot** getSymbolRow(uint32_t set) const;
  uint32_t getSymbolCount() const { return m_symbols.count(); }
  float* getVectorValue(uint32_t parameter, uint32_t set) const;
  KtRnTextureSlot* getTextureValue(uint32_t parameter, uint32_t set) const;
  // The set's copy of registered block index.
  const uint8_t* getBlockCopy(uint32_t block, uint32_t set) const;
  // Appends the set's constant blocks (command 51 vertex, 50 pixel); 28 when they do not fit.
  [[nodiscard]] KtErrorCode writeConstantBlocks(KtRnSceneCommandBuffer& buffer, uint32_t set) const;
  // The symbols one shader stage samples. 28 with a log line and no records when more than 32
  // match, since a stage's table holds no more.
  [[nodiscard]] KtErrorCode bindShaderSymbols(const KtGfxShaderQueries& shader, KtRnSymbolRecord out[kMaxStageSymbols],
                                              uint32_t* count) const;

  // Synchronisation step: resolves every pending scope proxy by name, once built.
  void resolvePending();
  [[nodiscard]] KtErrorCode addPending(KtRnParameterScope* object, const char* name);
  void removePending(KtRnParameterScope* object);
  uint32_t pendingCount() const { return m_pending.count(); }

  uint32_t scopeCount() const { return m_scopeList.count(); }
  uint32_t scopeSetCount() const { return m_sets.count(); }
  KtRnScopeSet* scopeSet(uint32_t index) const { return index < m_sets.count() ? m_sets[index] : nullptr; }
  KtRnScope* defaultScope() const { return m_default; }
  uint32_t bindingCount() const { return m_bindingCount; }
  KtIAllocPool* allocator() const { return m_allocator; }

private:
  struct Symbol {
    const char* name;
    uint32_t sampler;
  };
  struct MaterialParameter {
    const char* name;
    uint32_t index;
    uint32_t kind;  // 0 vector, 1 texture
    float value[4];
    uint32_t sampler;
  };
  struct Block {
    KtGfxConstantBlock* block;
    uint8_t** copies;  // one per set, filled by the build
    uint32_t size;
  };
  struct Pending {
    char* name;
    KtRnParameterScope* object;
  };
  class Factory;
  using Record = KtHashMap<const char*, uint32_t>;

  char* copyName(const char* name);
  int32_t declareMaterial(const char* name, uint32_t kind, const float* value, uint32_t sampler);
  MaterialParameter* findMaterial(const char* name);
  KtErrorCode layOut();
  KtErrorCode registerBinding(uint32_t scope, const char* name, uint32_t set, void* destination, uint32_t size,
                              bool slot, uint32_t& counter);
  void applyDefaults();
  KtRnTextureSlot* slotAt(const KtRnParameterBinding& binding, bool make);
  const KtRnParameterRange* rangeOf(uint32_t handle) const;
  // size bytes of value to the destinations of one set in the range.
  void writeForSet(uint32_t range, const void* value, uint32_t size, uint32_t set);
  void releaseStorage();

  KtIAllocPool* m_allocator;
  KtRnServices* m_services = nullptr;
  Factory* m_factory = nullptr;
  KtHashMap<const char*, KtRnScope*> m_scopes;
  KtVector<KtRnScope*> m_scopeList;
  KtRnScope* m_default = nullptr;
  KtVector<Symbol> m_symbols;
  KtVector<MaterialParameter> m_materials;
  KtVector<Block> m_blocks;
  KtVector<KtRnScopeSet*> m_sets;
  KtVector<Pending> m_pending;
  KtVector<char*> m_names;
  uint32_t m_vectorCount = 0;
  uint32_t m_textureCount = 0;
  bool m_built = false;

  uint8_t* m_blockStorage = nullptr;
  KtRnTextureSlot** m_symbolWords = nullptr;
  float* m_vectorValues = nullptr;
  KtRnTextureSlot** m_textureWords = nullptr;
  Record* m_records = nullptr;  // one per scope
  KtRnParameterRange* m_ranges = nullptr;
  uint32_t m_rangeCount = 0;
  KtRnParameterBinding* m_bindings = nullptr;
  uint32_t m_bindingCount = 0;
  KtVector<KtRnTextureSlot*> m_slots;
};
