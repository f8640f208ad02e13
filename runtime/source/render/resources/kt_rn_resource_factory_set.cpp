// The seven pooled resource factories: object memory from the kind's pool, the kind's reader,
// registration under the asset id; and the set's registration order and statistics.
#include "render/resources/kt_rn_resource_factory_set.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_resources.h"
#include "render/resources/kt_rn_mesh_group_resource.h"
#include "render/resources/kt_rn_pvs_resource.h"

#include <new>

// Creates render resources in place in pool memory, one pool per kind, and puts them in the
// resource registry. KtRnPooledResourceKind::create runs the shared path: it takes a block, lets
// the kind's build construct and load the object there, then adds it under the context's id; on a
// null return the block has gone back to the pool. The set owns the kinds, hands them to the kind
// registry in one order and withdraws them in another, and passes on the services that material
// types are loaded with, which must therefore be set before those types are created.
KT_DEFINE_TYPE(KtRnMaterialTypeResource, "RnMatTypeRes", &KtRnResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnModelLODResource, "RnModelLODRes", &KtRnResource::s_typeInfo);
KT_DEFINE_TYPE(KtRnDummyResource, "DummyResource", &KtRnResource::s_typeInfo);

namespace {

// Model LOD and dummy: the bytes are not read.
template <class T>
class KtRnDatalessKind final : public KtRnPooledResourceKind {
public:
  KtRnDatalessKind(const char (&code)[3], KtIAllocPool* parent, uint32_t capacity, const char* className)
      : KtRnPooledResourceKind(code, parent, sizeof(T), 4, capacity, className) {}

protected:
  // There is no load step here, so build has no failure path: only the allocation or the
  // registration can make create return null for these kinds.
  KtRnResource* build(void* memory, const KtRnCreationContext&) override { return new (memory) T(&pool()); }
};

class KtRnPVSKind final : public KtRnPooledResourceKind {
public:
  KtRnPVSKind(KtIAllocPool* parent, uint32_t capacity)
      : KtRnPooledResourceKind("PV", parent, sizeof(KtRnPVSResource), 16, capacity, "KtRnPVSResource") {}

protected:
  KtRnResource* build(void* memory, const KtRnCreationContext& context) override {
    // Two allocators are at work: the object's own block lies in the kind's pool, while its names,
    // cell records and bit strings come from the context's allocator.
    auto* set = new (memory) KtRnPVSResource(&pool(), context.allocator, context.id);
    if (set->load(context.data(), context.dataSize) == 0) return set;
    // A load that stops halfway may already hold names, records or bits, and the destructor frees
    // them. The block itself is left for create to free. No release is called, since this load
    // takes no device.
    set->~KtRnPVSResource();
    return nullptr;
  }
};

class KtRnMaterialTypeKind final : public KtRnPooledResourceKind {
public:
  KtRnMaterialTypeKind(KtIAllocPool* parent, uint32_t capacity, const KtRnMaterialTypeResource::Services& services)
      : KtRnPooledResourceKind("TY", parent, sizeof(KtRnMaterialTypeResource), 16, capacity, "KtRnMaterialTypeResource"),
        services(services) {}
  // The kind keeps its own copy, which the set changes later through its setters. Each load is
  // given the copy as it stands at that moment.
  KtRnMaterialTypeResource::Services services;

protected:
  KtRnResource* build(void* memory, const KtRnCreationContext& context) override {
    auto* type = new (memory) KtRnMaterialTypeResource(&pool(), context.allocator, context.scbAllocator);
    // The command lists are built only once load has succeeded. Either error code is dropped here,
    // so the caller of create learns of the failure only by the null.
    if (type->load(context.data(), context.dataSize, context.device, services) == 0 && type->buildCommandLists() == 0)
      return type;
    // The destructor is not given the device, so release has to come first, while the object is
    // still alive.
    type->release(context.device);
    type->~KtRnMaterialTypeResource();
    return nullptr;
  }
};

// Materials and mesh groups: read against the registry, where what they use lies.
template <class T>
class KtRnRegistryReadKind final : public KtRnPooledResourceKind {
public:
  KtRnRegistryReadKind(const char (&code)[3], KtIAllocPool* parent, uint32_t capacity, const char* className)
      : KtRnPooledResourceKind(code, parent, sizeof(T), 16, capacity, className) {}

protected:
  KtRnResource* build(void* memory, const KtRnCreationContext& context) override {
    auto* resource = new (memory) T(&pool(), context.allocator, context.scbAllocator);
    // What the resource refers to is looked up in this registry, so it has to be registered before
    // the resource that uses it is created.
    if (resource->load(context.data(), context.dataSize, *context.registry, context.device) == 0) return resource;
    resource->release(context.device);
    resource->~T();
    return nullptr;
  }
};

// Models: read against the registry, where their mesh groups lie.
class KtRnModelKind final : public KtRnPooledResourceKind {
public:
  KtRnModelKind(KtIAllocPool* parent, uint32_t capacity)
      : KtRnPooledResourceKind("MD", parent, sizeof(KtRnModelResource), 16, capacity, "KtRnModelResource") {}

protected:
  KtRnResource* build(void* memory, const KtRnCreationContext& context) override {
    auto* model = new (memory) KtRnModelResource(&pool(), context.allocator);
    // Unlike materials and mesh groups, a model loads without the device; the device is passed
    // only to release on the failure path.
    if (model->load(context.data(), context.dataSize, *context.registry) == 0) return model;
    model->release(context.device);
    model->~KtRnModelResource();
    return nullptr;
  }
};

} // namespace

// The code is two characters and the terminating zero, as in "MH", which is why the parameter is
// an array of exactly three. The capacity comes from the renderer's limits and sizes the pool, not
// a check in create.
KtRnPooledResourceKind::KtRnPooledResourceKind(const char (&code)[3], KtIAllocPool* parent, uint32_t objectSize,
                                               uint32_t objectAlignment, uint32_t capacity, const char* className)
    : m_pool(parent, objectSize, capacity, className), m_objectSize(objectSize), m_objectAlignment(objectAlignment),
      m_code(ktRnResourceCode(code)) {}

KtRnResource* KtRnPooledResourceKind::create(const KtRnCreationContext& context) {
  void* memory = m_pool.allocateAligned(m_objectSize, m_objectAlignment);
  if (memory == nullptr) return (void)KT_FAIL(KtErr::kNoMemory, "render: no memory for a resource"), nullptr;
  KtRnResource* resource = build(memory, context);
  // A build that returns null has already run the object's destructor, so only raw memory is left
  // to give back. A new kind must keep to this: destroy the object, but leave the block alone.
  if (resource == nullptr) {
    (void)m_pool.deallocate(memory);  // a block of this pool or its parent, freed where it came from
    return nullptr;
  }
  if (KtErrorCode code = context.registry->add(context.id, resource)) {
    resource->~KtRnResource();
    (void)m_pool.deallocate(memory);
    return (void)KT_FAIL(code, "render: resource %llx not registered", (unsigned long long)context.id), nullptr;
  }
  return resource;
}

KtRnResourceFactorySet::KtRnResourceFactorySet(const KtRendererResourceLimits& limits, KtIAllocPool* parent,
                                               KtRenderNameTables* names)
    : m_parent(parent) {
  // The parent pool is named twice: the first is where the factory object itself is placed, the
  // later one is where its resource pool draws from.
  m_kinds[0] = ktPoolNew<KtRnRegistryReadKind<KtRnMeshGroupResource>>(parent, "MH", parent, limits.maxMeshGroup,
                                                                      "KtRnMeshGroupResource");
  KtRnMaterialTypeResource::Services services;
  services.names = names;
  m_types = ktPoolNew<KtRnMaterialTypeKind>(parent, parent, limits.maxMaterialType, services);
  // m_types is a second pointer to the kind in slot 1, kept for the service setters. The slot owns
  // it, so the destructor deletes it once, through m_kinds.
  m_kinds[1] = m_types;
  m_kinds[2] = ktPoolNew<KtRnRegistryReadKind<KtRnMaterialResource>>(parent, "MT", parent, limits.maxMaterial,
                                                                     "KtRnMaterialResource");
  m_kinds[3] = ktPoolNew<KtRnModelKind>(parent, parent, limits.maxModel);
  m_kinds[4] = ktPoolNew<KtRnDatalessKind<KtRnModelLODResource>>(parent, "ML", parent, limits.maxModelLOD,
                                                                 "KtRnModelLODResource");
  m_kinds[5] = ktPoolNew<KtRnPVSKind>(parent, parent, limits.maxPVS);
  m_kinds[6] = ktPoolNew<KtRnDatalessKind<KtRnDummyResource>>(parent, "DY", parent, limits.maxDummy,
                                                              "KtRnDummyResource");
  // A constructor cannot return an error, so a missing factory is only logged here and its slot
  // stays null; registerAll turns that into kNoMemory.
  for (KtRnPooledResourceKind* kind : m_kinds)
    if (kind == nullptr) (void)KT_FAIL(KtErr::kNoMemory, "render: no memory for a resource factory");
}

KtRnResourceFactorySet::~KtRnResourceFactorySet() {
  // Each kind takes its pool with it, and resources were constructed with a pointer to that pool,
  // so they must be gone before the set is.
  for (KtRnPooledResourceKind* kind : m_kinds)
    if (kind != nullptr) ktPoolDelete(m_parent, kind);
}

KtErrorCode KtRnResourceFactorySet::registerAll(KtRnResourceKindRegistry& registry) {
  for (KtRnPooledResourceKind* kind : m_kinds) {
    KT_FAIL_IF(kind == nullptr, KtErr::kNoMemory, "render: a resource factory is missing");
    // A refusal stops the loop and leaves the earlier kinds registered. unregisterAll can still be
    // called then, because it ignores the answer for kinds that never got in.
    if (KtErrorCode code = registry.registerKind(kind)) return code;
  }
  return 0;
}

void KtRnResourceFactorySet::unregisterAll(KtRnResourceKindRegistry& registry) {
  // The first five slots go in reverse of their registration, so models leave before the mesh
  // groups they refer to. Slots 5 and 6 follow in their usual order. A new kind needs its index
  // added here as well as a slot in m_kinds.
  static const uint32_t kOrder[kCount] = {4, 3, 2, 1, 0, 5, 6};
  for (uint32_t i : kOrder)
    if (m_kinds[i] != nullptr) (void)registry.unregisterKind(m_kinds[i]);  // one never registered answers 2
}

void KtRnResourceFactorySet::setSkinningService(KtRnSkeletonHandler* skeletons) {
  // This may be called again at any time, but only changes what later loads are given.
  if (m_types != nullptr) static_cast<KtRnMaterialTypeKind*>(m_types)->services.skeletons = skeletons;
}

void KtRnResourceFactorySet::setMaterialTypeServices(KtRnMaterialTypeService* scopes, KtRnMaterialTypeService* lights,
                                                     KtRnMaterialTypeService* debugOptions) {
  if (m_types == nullptr) return;
  KtRnMaterialTypeResource::Services& services = static_cast<KtRnMaterialTypeKind*>(m_types)->services;
  services.scopes = scopes;
  services.lights = lights;
  services.debugOptions = debugOptions;
}

void KtRnResourceFactorySet::printStatistics(char* sink, uint32_t capacity) {
  // Each pool appends to the same sink and is told its full capacity, not the room still left.
  for (KtRnPooledResourceKind* kind : m_kinds)
    if (kind != nullptr) kind->pool().appendStatistics(sink, capacity);
}
