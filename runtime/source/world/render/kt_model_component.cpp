// The model and multi-model components, their factories and the per-frame sync.
#include "world/render/kt_model_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_pool_new.h"
#include "world/kt_component_init_context.h"
#include "world/kt_game_object_definitions.h"
#include "world/render/kt_object_world_matrix.h"
#include "world/render/kt_render_property_reader.h"
#include "render/kt_render_new_model.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_new_model_manager.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_material_resources.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <type_traits>
#include <cstdlib>
#include <cstring>
#include <new>

KT_DEFINE_TYPE(KtModelComponent, "Model", &KtGameComponent::s_typeInfo);
KT_DEFINE_TYPE(KtMultiModelComponent, "MultiModel", &KtGameComponent::s_typeInfo);
KtObjectTypeInfo KtIPoseContainer::s_typeInfo;
// The pointer exists so that registration runs during static initialisation. It has to follow the
// definition of s_typeInfo, since objects in one source file are initialised in order of
// definition.
static KtObjectTypeInfo* const kt_typeReg_KtIPoseContainer =
    KtObjectTypeInfo::registerInterface(&KtIPoseContainer::s_typeInfo, "IPoseContainer", "KtIPoseContainer");

namespace {
KtModelComponentFactory* g_modelFactory = nullptr;
KtMultiModelComponentFactory* g_multiFactory = nullptr;

// Blocks a multiple of 16 bytes, so every block of the 16-aligned area stays 16-aligned.
uint32_t blockOf(size_t size) { return static_cast<uint32_t>((size + 15) / 16 * 16); }
// A pool asked for blocks whose parent had no room for them runs on the parent alone.
bool hasArea(const KtFixedBlockPool& pool, uint32_t capacity) { return capacity == 0 || pool.slotCapacity() != 0; }

// Mesh groups go by the drawn model's node numbers while the stand-in names none of its own.
bool groupsByNode(const KtModelSlot& slot) {
  return slot.model != nullptr && !slot.model->namesMeshGroups() && slot.drawn != nullptr && slot.drawn->model() != nullptr;
}

// The world-object id whose first 64 bits are all ones marks an object placed by a spawner.
bool isPlacedRenderModel(const KtComponentInitContext& ctx, const char* templateName) {
  // True only for the named template with an id that does not begin with eight 0xFF bytes. Such a
  // component keeps no pose of its own, and syncSlot builds one whenever it is needed.
  if (std::strcmp(ctx.templateName, templateName) != 0) return false;
  uint64_t head = 0;
  std::memcpy(&head, ctx.id.bytes, 8);
  return head != ~0ull;
}

// The drawn model of guid when the registry holds a model resource under it, else null.
template <class Factory>
KtRenderNewModel* createDrawnModel(Factory& factory, uint64_t guid, const KtStandInNewModel::Description& d) {
  KtRnResource* resource = factory.resources != nullptr && guid != 0 ? factory.resources->findById(guid) : nullptr;
  if (resource == nullptr || !KtObjectTypeInfo::isA(resource->getType(), &KtRnModelResource::s_typeInfo)) return nullptr;
  KtRenderNewModelDescription description;
  description.modelId = guid;
  KtString::copyBounded(description.lodGroupName, d.lodGroup, sizeof(description.lodGroupName));
  // Undoes the offset added by KtModelLodGroup::parse, so group number 3 means level 2. Number 0
  // means that no level was given and selects level 0 as well.
  description.lodGroupLevel = d.groupNumber != 0 ? int32_t(d.groupNumber) - 1 : 0;
  KtString::copyBounded(description.objectName, d.objectName, sizeof(description.objectName));
  KtRenderNewModelResources found;
  found.model = static_cast<KtRnModelResource*>(resource);
  return ktPoolNew<KtRenderNewModel>(factory.poseAllocator, &factory.channel, description, found);
}

// The stand-in model, and the drawn one beside it when guid names a model resource.
template <class Factory>
KtStandInNewModel* createModel(Factory& factory, KtModelSlot& slot, uint64_t guid, const char* group,
                               const KtComponentInitContext& ctx) {
  const KtModelLodGroup lod = KtModelLodGroup::parse(group);
  KtStandInNewModel::Description d;
  d.modelGuid = guid;
  std::memcpy(d.lodGroup, lod.name, sizeof(d.lodGroup));
  d.groupNumber = lod.number;
  KtString::copyBounded(d.objectName, ctx.name != nullptr ? ctx.name : "", sizeof(d.objectName));
  void* block = factory.modelPool.allocateAligned(factory.modelPool.slotSize(), 16);
  if (block == nullptr) return nullptr;
  const KtRenderModelResource* resource = factory.findResource != nullptr ? factory.findResource(guid) : nullptr;
  // Built in place in a pool block, so destroyModel has to call the destructor by hand before it
  // returns the block. Failing to get a drawn model afterwards is not an error.
  slot.model = new (block) KtStandInNewModel(factory.channel, d, resource);
  slot.drawn = createDrawnModel(factory, guid, d);
  return slot.model;
}

template <class Factory>
void destroyModel(Factory& factory, KtModelSlot& slot) {
  if (slot.drawn != nullptr) ktPoolDelete(factory.poseAllocator, slot.drawn);
  slot.drawn = nullptr;
  if (slot.model == nullptr) return;
  slot.model->~KtStandInNewModel();
  (void)factory.modelPool.deallocate(slot.model);  // the area's or the parent's: nothing to undo
  slot.model = nullptr;
}

// The component's player bits (bit n: player n + 1) as the drawn model's.
uint32_t drawnMask(uint32_t mask) {
  // Only the low four bits count: 0b0101 yields playerBit(1) | playerBit(3), and higher bits are
  // dropped.
  uint32_t out = 0;
  for (uint32_t n = 0; n < 4; ++n)
    if ((mask & (1u << n)) != 0) out |= KtRnNewModelManager::playerBit(n + 1);
  return out;
}

// The pose of the slot's nodes: the drawn model's own node skeleton when it has one, so that its
// animated nodes carry their mesh groups; else the stand-in's.
KtSkeletonInstance* createPose(KtIAllocPool* allocator, const KtModelSlot& slot) {
  auto* pose = ktPoolNew<KtSkeletonInstance>(allocator, allocator);
  if (pose == nullptr) return nullptr;
  const KtRnModelResource* drawn = slot.drawn != nullptr ? slot.drawn->model() : nullptr;
  const KtErrorCode made = drawn != nullptr ? pose->copyFrom(*drawn->getSkeleton())
                                            : pose->initialise(slot.model->getSkeletonDefinition());
  if (made != 0) {
    ktPoolDelete(allocator, pose);
    return nullptr;
  }
  pose->updateWorldMatrices();
  return pose;
}

void destroyPose(KtIAllocPool* allocator, KtSkeletonInstance*& pose) {
  if (pose != nullptr) ktPoolDelete(allocator, pose);
  pose = nullptr;
}

// Posts one slot's dirty state; a temporary pose stands in when the component keeps none.
void syncSlot(KtModelSlot& slot, const KtWorldObjectComponent* owner, KtIAllocPool* poseAllocator) {
  // An empty slot keeps its dirty bits. They hold back only that slot's own queueing, and it has
  // nothing to post.
  if (slot.model == nullptr) return;
  // Transform and pose are posted together because both models take the world matrix and the bones
  // in one call; either bit alone resends both.
  if ((slot.dirty & (KtModelDirty::kTransform | KtModelDirty::kPose)) != 0) {
    const KtMatrix4 world = KtObjectWorldMatrix::of(owner);
    if (slot.pose != nullptr) {
      slot.model->setPose(world, *slot.pose);
      if (slot.drawn != nullptr) slot.drawn->setTransform(world, slot.pose->getModelMatrices(), slot.pose->getBoneCount());
    } else if (KtSkeletonInstance* temporary = createPose(poseAllocator, slot)) {
      slot.model->setPose(world, *temporary);
      if (slot.drawn != nullptr) slot.drawn->setTransform(world, temporary->getModelMatrices(), temporary->getBoneCount());
      // The temporary pose ends here, so neither model may hold on to its matrices after the calls
      // above.
      destroyPose(poseAllocator, temporary);
    }
    // markDirty queues a component only when the slot's bits are 0, so a bit left set here would
    // keep later changes from being queued.
    slot.dirty &= ~(KtModelDirty::kTransform | KtModelDirty::kPose);
  }
  if ((slot.dirty & KtModelDirty::kMask) != 0) {
    slot.model->setPlayerMask(slot.mask);
    if (slot.drawn != nullptr) slot.drawn->setSceneMask(drawnMask(slot.mask));
    slot.dirty &= ~KtModelDirty::kMask;
  }
}

// Fills one index per detail level, -1 where that level lacks the parameter, and sets found when
// at least one has it: indices 5, -1, 3 make a valid handle that writes to levels 0 and 2. The
// return value is 0 even when nothing was found, so callers must look at the handle.
KtErrorCode findParameter(KtStandInNewModel* model, KtModelShaderParameter& out, uint32_t meshGroup, const char* name) {
  out = KtModelShaderParameter{};
  const uint32_t lods = model->getLodCount() < KtModelShaderParameter::kMaxLods ? model->getLodCount()
                                                                                 : KtModelShaderParameter::kMaxLods;
  for (uint32_t lod = 0; lod < lods; ++lod) {
    out.index[lod] = model->findShaderParameter(lod, meshGroup, name);
    if (out.index[lod] != -1) out.found = 1;
  }
  out.model = model;
  return 0;
}

void setParameter(KtStandInNewModel* model, const KtModelShaderParameter& handle, const void* values, uint32_t count) {
  if (model == nullptr) return;
  const uint32_t lods = model->getLodCount() < KtModelShaderParameter::kMaxLods ? model->getLodCount()
                                                                                 : KtModelShaderParameter::kMaxLods;
  for (uint32_t lod = 0; lod < lods; ++lod)
    if (handle.index[lod] != -1) model->setShaderParameter(handle.index[lod], values, count);
}

// The stand-in's parameter, else (when the stand-in knows none and the groups are the drawn
// model's nodes) the drawn model's value slots.
KtErrorCode findSlotParameter(KtModelSlot& slot, KtModelShaderParameter& out, uint32_t meshGroup, const char* name) {
  const KtErrorCode code = findParameter(slot.model, out, meshGroup, name);
  if (code != 0 || out.isValid() || !groupsByNode(slot)) return code;
  const uint32_t lods = std::min(slot.drawn->getLodCount(), KtModelShaderParameter::kMaxLods);
  for (uint32_t lod = 0; lod < lods; ++lod) {
    const int32_t at = slot.drawn->findShaderParameter(lod, meshGroup, name);
    // The handle stores 16-bit signed indices with -1 for absent, so a number above 0x7FFF does
    // not fit and the level counts as lacking the parameter.
    if (at < 0 || at > 0x7FFF) continue;
    out.index[lod] = int16_t(at);
    out.found = 1;
  }
  out.drawn = out.found;
  return 0;
}

void setSlotParameter(KtModelSlot& slot, const KtModelShaderParameter& handle, const void* values, uint32_t count) {
  if (handle.drawn == 0) {
    setParameter(slot.model, handle, values, count);
    return;
  }
  if (slot.drawn == nullptr) return;
  // values must point at count rows of four floats here. The loop visits every index in the
  // handle, not just the levels in use, so unused ones must hold -1.
  for (int16_t at : handle.index)
    if (at != -1) slot.drawn->setShaderValues(at, static_cast<const float(*)[4]>(values), count);
}

// The mesh group of that name: the drawn model's node while the stand-in names none.
int32_t findSlotMeshGroup(const KtModelSlot& slot, const char* name) {
  if (slot.model == nullptr) return -1;
  if (!groupsByNode(slot)) return slot.model->findMeshGroup(name);
  return slot.drawn->model()->findNodeMeshGroup(name);
}

KtWorldObjectComponent* ownerOf(KtGameComponent& component) {
  if (component.parent != nullptr && KtObjectTypeInfo::isA(component.parent->getType(), &KtWorldObjectComponent::s_typeInfo))
    return static_cast<KtWorldObjectComponent*>(component.parent);
  return nullptr;
}
} // namespace

// Splits a group text into a name and a level number, stored one higher so that it differs from
// the case without a number. "g2_rocks" gives number 3 and name "rocks", "g_rocks" gives number 1
// and "rocks", and "glass" is taken whole as a name. Null yields the default value.
KtModelLodGroup KtModelLodGroup::parse(const char* text) {
  KtModelLodGroup out;
  if (text == nullptr) return out;
  // "g" begins the numbered form only when a number or the separator follows, so "glass" stays a name
  if (text[0] == 'g' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '_')) {
    char* end = nullptr;
    // Base 0 makes the digits follow C notation: "g010_x" reads as octal 8 and "g0x10_x" as 16.
    // Without digits strtoul returns 0 and leaves end on the separator.
    const unsigned long n = std::strtoul(text + 1, &end, 0);
    // One character is skipped, whatever it is. When the text stops after the number, as in "g2",
    // end must stay on the terminator so that the name becomes empty.
    if (*end != '\0') ++end;  // the separator
    out.number = static_cast<uint32_t>(n) + 1;
    KtString::copyBounded(out.name, end, sizeof(out.name));
    return out;
  }
  KtString::copyBounded(out.name, text, sizeof(out.name));
  return out;
}

// blockOf rounds the block sizes up, so a 100-byte object would take 112 bytes. The allocator
// passed in serves several purposes: it backs both pools and the queue, holds poses and drawn
// models, and gets the factory itself back at the end.
template <class Component>
KtModelFactoryBase<Component>::KtModelFactoryBase(KtIAllocPool* allocator, uint32_t capacity,
                                                  KtRnCommandChannel& channel, const char* poolName)
    : KtGameComponentFactory(Component::s_typeInfo),
      poseAllocator(allocator),
      channel(channel),
      componentPool(allocator, blockOf(sizeof(Component)), capacity, poolName),
      modelPool(allocator, blockOf(sizeof(KtStandInNewModel)), capacity, "KtStandInNewModel"),
      dirtyList(allocator) {}

// The downcast is valid because a factory is one of the two concrete classes named here. Any type
// other than KtModelComponent takes the multi-model branch, so a third component type would need
// this condition extended.
template <class Component>
KtGameComponent* KtModelFactoryBase<Component>::createComponent() {
  void* block = componentPool.allocateAligned(componentPool.slotSize(), 16);
  if (block == nullptr) return nullptr;
  return new (block) Component(static_cast<typename std::conditional<std::is_same_v<Component, KtModelComponent>,
                                                                      KtModelComponentFactory,
                                                                      KtMultiModelComponentFactory>::type&>(*this));
}

// The component leaves the queue before its destructor runs, so syncAll cannot reach a dead
// object; the lock covers only the queue. One that was not queued is destroyed all the same and
// the call returns 0, with kNotFound recorded as the last error.
template <class Component>
KtErrorCode KtModelFactoryBase<Component>::destroyComponent(KtGameComponent* component) {
  if (component == nullptr) return 0;
  auto* typed = static_cast<Component*>(component);
  {
    KtMutexLock lock(dirtyMutex);
    bool queued = false;
    for (uint32_t i = 0; i < dirtyList.count(); ++i)
      if (dirtyList[i] == typed) {
        dirtyList.remove(i);
        queued = true;
        break;
      }
    if (!queued) KtError::setLast(KtErr::kNotFound);
  }
  typed->~Component();
  (void)componentPool.deallocate(typed);
  return 0;
}

template <class Component>
KtErrorCode KtModelFactoryBase<Component>::enqueue(Component* component) {
  KtMutexLock lock(dirtyMutex);
  // A multi-model component can be queued once by each of its two slots. Dropping the older entry
  // keeps a single one per component, which destroyComponent depends on because it removes only
  // the first match.
  if constexpr (std::is_same_v<Component, KtMultiModelComponent>) {
    for (uint32_t i = 0; i < dirtyList.count(); ++i)
      if (dirtyList[i] == component) {
        dirtyList.remove(i);
        break;
      }
  }
  if (dirtyList.maxCapacity() == 0)
    if (KtErrorCode code = dirtyList.setCapacity(64, KtVector<Component*>::kUnbounded)) return code;
  return dirtyList.append(component);
}

template class KtModelFactoryBase<KtModelComponent>;
template class KtModelFactoryBase<KtMultiModelComponent>;

// Hidden until activate, so a model that is initialised but not yet active is posted as invisible.
KtModelComponent::KtModelComponent(KtModelComponentFactory& factory) : m_factory(factory) {
  m_slot.mask = KtRenderer::kHiddenMask;
}

KtModelComponent::~KtModelComponent() {
  destroyPose(m_factory.poseAllocator, m_slot.pose);
  destroyModel(m_factory, m_slot);
}

void* KtModelComponent::getInterface(const KtObjectTypeInfo* type) {
  // The caller receives a bare void*, and each interface may sit at its own address within the
  // object, so the cast to the exact base has to happen here.
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  if (type == &KtIPoseContainer::s_typeInfo) return static_cast<KtIPoseContainer*>(this);
  return nullptr;
}

KtErrorCode KtModelComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  // Looked up once and used by each later sync, so parent has to be set before initialise runs.
  m_owner = ownerOf(*this);
  char tokens[256] = {};
  if (KtRenderPropertyReader::readText(ctx.sources, "tokens", tokens, sizeof(tokens))) {
    // read for compatibility; the tokens change nothing here
  }
  uint64_t guid = 0;
  KtRenderPropertyReader::readU64(ctx.sources, "uri", guid);
  char group[32] = {};
  KtRenderPropertyReader::readText(ctx.sources, "group", group, sizeof(group));
  m_slot.model = createModel(m_factory, m_slot, guid, group, ctx);
  if (m_slot.model == nullptr) return KT_FAIL(KtErr::kNoMemory, "Model %s: no room for the render model", name.text);
  if (isPlacedRenderModel(ctx, "RenderModel")) {
    // Without a stored pose, syncSlot makes a temporary one each time it posts the transform.
    m_noOwnPose = true;
  } else {
    // Must come after createModel, because the skeleton is taken from the slot's models.
    m_slot.pose = createPose(m_factory.poseAllocator, m_slot);
    if (m_slot.pose == nullptr) return KT_FAIL(KtErr::kNoMemory, "Model %s: no room for the pose", name.text);
  }
  markDirty(KtModelDirty::kAll);
  return 0;
}

KtErrorCode KtModelComponent::activate() {
  m_slot.mask = KtRenderer::kAllPlayersMask;
  markDirty(KtModelDirty::kMask);
  return 0;
}

KtErrorCode KtModelComponent::deactivate() {
  m_slot.mask = KtRenderer::kHiddenMask;
  markDirty(KtModelDirty::kMask);
  return 0;
}

void KtModelComponent::setVisible(int32_t visible) {
  // Exactly 1 means visible and any other value hides the model, whereas the multi-model component
  // treats every non-zero value as visible.
  m_slot.mask = visible == 1 ? KtRenderer::kAllPlayersMask : KtRenderer::kHiddenMask;
  markDirty(KtModelDirty::kMask);
}

void KtModelComponent::setPlayerMask(uint32_t mask) {
  m_slot.mask = mask;
  markDirty(KtModelDirty::kMask);
}

// Takes effect at once instead of through the queue. The drawn model is told only while mesh group
// numbers are its node numbers, since otherwise the number would refer to an unrelated node.
void KtModelComponent::setMeshGroupVisible(uint32_t meshGroup, int32_t visible) {
  if (m_slot.model != nullptr) m_slot.model->setMeshGroupVisible(meshGroup, visible);
  if (groupsByNode(m_slot)) m_slot.drawn->setMeshGroupVisible(meshGroup, visible);
}

int32_t KtModelComponent::findMeshGroup(const char* name) const { return findSlotMeshGroup(m_slot, name); }

const char* KtModelComponent::getMeshGroupName(uint32_t meshGroup) const {
  if (m_slot.model == nullptr) return nullptr;
  if (!groupsByNode(m_slot)) return m_slot.model->getMeshGroupName(meshGroup);
  return m_slot.drawn->model()->getSkeleton()->getBoneName(meshGroup);
}

// The count comes from the same model that findMeshGroup and getMeshGroupName choose, so the three
// agree on the numbering.
uint32_t KtModelComponent::getMeshGroupCount() const {
  if (m_slot.model == nullptr) return 0;
  if (!groupsByNode(m_slot)) return m_slot.model->getMeshGroupCount();
  return m_slot.drawn->model()->getSkeleton()->getBoneCount();
}

KtErrorCode KtModelComponent::findShaderParameter(KtModelShaderParameter& out, uint32_t meshGroup, const char* name) {
  out = KtModelShaderParameter{};
  // Only a missing model is an error. An unknown parameter name returns 0 with a handle that is
  // not valid.
  if (m_slot.model == nullptr) return KtError::setLast(KtErr::kMissingObject);
  return findSlotParameter(m_slot, out, meshGroup, name);
}

void KtModelComponent::setShaderParameter(const KtModelShaderParameter& handle, const void* values, uint32_t count) {
  setSlotParameter(m_slot, handle, values, count);
}

// Takes the value for a shader parameter from a material: it looks up the named constant and
// passes that one row of four floats to setShaderParameter. A zero guid, a resource of another
// type and an unknown constant each end in kNotFound before the model is touched.
KtErrorCode KtModelComponent::copyMaterialParameter(const KtModelShaderParameter& handle, uint64_t material,
                                                   const char* constant) {
  KtRnResource* found = m_factory.resources != nullptr && material != 0 ? m_factory.resources->findById(material) : nullptr;
  KT_FAIL_IF(found == nullptr || !KtObjectTypeInfo::isA(found->getType(), &KtRnMaterialResource::s_typeInfo), KtErr::kNotFound,
             "Model: no material %016llx for %s", static_cast<unsigned long long>(material), constant);
  const auto* source = static_cast<const KtRnMaterialResource*>(found);
  const int32_t at = source->findConstantParameter(constant);
  KT_FAIL_IF(at < 0, KtErr::kNotFound, "Model: material %016llx has no %s", static_cast<unsigned long long>(material),
             constant);
  setShaderParameter(handle, source->getParameterBlock().constants[at], 1);
  return 0;
}

void KtModelComponent::setShaderParameterPair(const KtModelShaderParameter& handle, float a, float b, uint32_t kind) {
  if (m_slot.model == nullptr) return;
  const uint32_t lods = m_slot.model->getLodCount() < KtModelShaderParameter::kMaxLods ? m_slot.model->getLodCount()
                                                                                        : KtModelShaderParameter::kMaxLods;
  for (uint32_t lod = 0; lod < lods; ++lod)
    if (handle.index[lod] != -1) m_slot.model->setShaderParameterPair(handle.index[lod], a, b, kind);
}

void KtModelComponent::setTechniques(const char* first, const char* second) {
  if (m_slot.model != nullptr) m_slot.model->setTechniques(first, second);
}

void KtModelComponent::markDirty(uint32_t bits) {
  // queued once per frame: only the first mark since the last sync enqueues; a full list
  // keeps the bits for the next mark
  if (m_slot.dirty == 0) (void)m_factory.enqueue(this);
  m_slot.dirty |= bits;
}

void KtModelComponent::sync() { syncSlot(m_slot, m_owner, m_factory.poseAllocator); }

KtErrorCode KtModelComponent::createFactory(KtGameObjectDefinitions& defs, KtIAllocPool* allocator, uint32_t capacity,
                                            KtRnCommandChannel& channel) {
  // An earlier factory is replaced, so its components must have been destroyed already: they hold
  // a reference to it and use it in their destructors.
  destroyFactory(&defs);
  auto* factory = ktPoolNew<KtModelComponentFactory>(allocator, allocator, capacity, channel, "KtModelComponent");
  if (factory == nullptr) return KT_FAIL(KtErr::kNoMemory, "Model: no room for the factory");
  // A pool that could not get its area would carry on with blocks from the parent; for a non-zero
  // capacity that is treated as running out of memory.
  if (!hasArea(factory->componentPool, capacity) || !hasArea(factory->modelPool, capacity)) {
    ktPoolDelete(allocator, factory);
    return KT_FAIL(KtErr::kNoMemory, "Model: no room for %u models", capacity);
  }
  factory->owner = allocator;
  // Set before registration, so if registering fails the code is returned while destroyFactory can
  // still find the factory and free it.
  g_modelFactory = factory;
  return defs.registerComponentFactory(factory, allocator);
}

void KtModelComponent::destroyFactory(KtGameObjectDefinitions* defs) {
  if (g_modelFactory == nullptr) return;
  if (defs != nullptr) (void)defs->unregisterComponentFactory(g_modelFactory);  // absent is fine
  // poseAllocator is the allocator that createFactory used, so the factory goes back to the pool
  // it came from.
  ktPoolDelete(g_modelFactory->poseAllocator, g_modelFactory);
  g_modelFactory = nullptr;
}

KtModelComponentFactory* KtModelComponent::getFactory() { return g_modelFactory; }

void KtModelComponent::syncAll() {
  KtModelComponentFactory* factory = g_modelFactory;
  if (factory == nullptr) return;
  // runs while nobody marks (the fence keeps the renderer waiting), so the list is walked unlocked
  for (KtModelComponent* component : factory->dirtyList) component->sync();
  // sync has cleared the bits it posted, so the next change to a component queues it again for the
  // following pass.
  factory->dirtyList.clear();
}

void KtModelComponent::discardAll() {
  if (g_modelFactory != nullptr) g_modelFactory->dirtyList.clear();
}

KtMultiModelComponent::KtMultiModelComponent(KtMultiModelComponentFactory& factory) : m_factory(factory) {
  // Repeats the lowest byte of the hidden mask in all four bytes: a low byte of 0x0F would give
  // 0x0F0F0F0F. setVisible later replaces this with the plain masks.
  const uint32_t low = KtRenderer::kHiddenMask & 0xffu;
  m_slots[0].mask = m_slots[1].mask = low * 0x01010101u;
}

KtMultiModelComponent::~KtMultiModelComponent() {
  for (KtModelSlot& s : m_slots) {
    destroyPose(m_factory.poseAllocator, s.pose);
    destroyModel(m_factory, s);
  }
}

void* KtMultiModelComponent::getInterface(const KtObjectTypeInfo* type) {
  if (type == &KtITransformListener::s_typeInfo) return static_cast<KtITransformListener*>(this);
  if (type == &KtIPoseContainer::s_typeInfo) return static_cast<KtIPoseContainer*>(this);
  return nullptr;
}

KtErrorCode KtMultiModelComponent::initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) {
  if (KtErrorCode code = KtGameComponent::initialise(ctx, assets)) return code;
  m_owner = ownerOf(*this);
  m_noOwnPose = isPlacedRenderModel(ctx, "MultiRenderModel");
  // The two slots are independent. A sub-model without a uri is left empty and is no error, even
  // when both are missing.
  for (uint32_t sub = 0; sub < 2; ++sub) {
    char key[16];
    std::snprintf(key, sizeof(key), "uri%u", sub);
    uint64_t guid = 0;
    if (!KtRenderPropertyReader::readU64(ctx.sources, key, guid) || guid == 0) continue;
    std::snprintf(key, sizeof(key), "group%u", sub);
    char group[32] = {};
    KtRenderPropertyReader::readText(ctx.sources, key, group, sizeof(group));
    m_slots[sub].model = createModel(m_factory, m_slots[sub], guid, group, ctx);
    KT_FAIL_IF(m_slots[sub].model == nullptr, KtErr::kNoMemory, "MultiModel %s: no room for model %u", name.text, sub);
    if (m_noOwnPose) continue;
    m_slots[sub].pose = createPose(m_factory.poseAllocator, m_slots[sub]);
    KT_FAIL_IF(m_slots[sub].pose == nullptr, KtErr::kNoMemory, "MultiModel %s: no room for pose %u", name.text, sub);
  }
  markDirty(0, KtModelDirty::kAll);
  markDirty(1, KtModelDirty::kAll);
  return 0;
}

KtErrorCode KtMultiModelComponent::activate() {
  setVisible(1);
  // The check for a Model component on the same object follows setVisible, so the slots are
  // already marked visible when kNotAllowed is returned.
  KT_FAIL_IF(KtGameObjectInstance::findComponent(parent, &KtModelComponent::s_typeInfo) != nullptr,
             KtErr::kNotAllowed, "MultiModel %s: the object also has a Model component", name.text);
  return 0;
}

KtErrorCode KtMultiModelComponent::deactivate() {
  setVisible(0);
  return 0;
}

void KtMultiModelComponent::setVisible(int32_t visible) {
  const uint32_t mask = visible != 0 ? KtRenderer::kAllPlayersMask : KtRenderer::kHiddenMask;
  m_slots[0].mask = m_slots[1].mask = mask;
  markDirty(0, KtModelDirty::kMask);
  markDirty(1, KtModelDirty::kMask);
}

KtErrorCode KtMultiModelComponent::findShaderParameter(uint32_t sub, KtModelShaderParameter& out, uint32_t meshGroup,
                                                       const char* name) {
  out = KtModelShaderParameter{};
  if (sub >= 2 || m_slots[sub].model == nullptr) return KtError::setLast(KtErr::kInvalid);
  return findSlotParameter(m_slots[sub], out, meshGroup, name);
}

void KtMultiModelComponent::setShaderParameter(uint32_t sub, const KtModelShaderParameter& handle, const void* values,
                                               uint32_t count) {
  if (sub < 2) setSlotParameter(m_slots[sub], handle, values, count);
}

int32_t KtMultiModelComponent::findMeshGroup(uint32_t sub, const char* name) const {
  return sub < 2 ? findSlotMeshGroup(m_slots[sub], name) : -1;
}

// One local matrix can move all the bones below it, so the world matrices of the whole pose are
// recomputed before the slot is marked. A slot without its own pose ignores the call.
void KtMultiModelComponent::setBoneMatrix(uint32_t sub, uint32_t bone, const KtMatrix4& local) {
  if (sub >= 2 || m_slots[sub].pose == nullptr) return;
  m_slots[sub].pose->setLocalMatrix(bone, local);
  m_slots[sub].pose->updateWorldMatrices();
  markDirty(sub, KtModelDirty::kPose);
}

// Gives direct access to the local matrices. Writing through the pointer neither recomputes the
// world matrices nor marks the slot, so such a change is not queued by itself; setBoneMatrix does
// both.
KtMatrix4* KtMultiModelComponent::getBoneMatrices(uint32_t sub) {
  return sub < 2 && m_slots[sub].pose != nullptr ? m_slots[sub].pose->getLocalMatrices() : nullptr;
}

KtMatrix4* KtMultiModelComponent::getBoneMatrix(uint32_t sub, uint32_t bone) {
  KtMatrix4* all = getBoneMatrices(sub);
  // A non-null result already proves that sub is valid and the pose exists, so the bone count can
  // be read here. With 30 bones, the indices 0 to 29 are accepted.
  return all != nullptr && bone < m_slots[sub].pose->getBoneCount() ? all + bone : nullptr;
}

void KtMultiModelComponent::markDirty(uint32_t sub, uint32_t bits) {
  if (sub >= 2) return;
  if (m_slots[sub].dirty == 0) (void)m_factory.enqueue(this);  // a full list: the bits wait for the next mark
  m_slots[sub].dirty |= bits;
}

void KtMultiModelComponent::sync() {
  // Each slot posts only what its own bits ask for, so a change in one model does not resend the
  // other.
  for (KtModelSlot& s : m_slots) syncSlot(s, m_owner, m_factory.poseAllocator);
}

KtErrorCode KtMultiModelComponent::createFactory(KtGameObjectDefinitions& defs, KtIAllocPool* allocator,
                                                 uint32_t capacity, KtRnCommandChannel& channel) {
  destroyFactory(&defs);
  auto* factory =
      ktPoolNew<KtMultiModelComponentFactory>(allocator, allocator, capacity, channel, "KtMultiModelComponent");
  if (factory == nullptr) return KT_FAIL(KtErr::kNoMemory, "MultiModel: no room for the factory");
  if (!hasArea(factory->componentPool, capacity) || !hasArea(factory->modelPool, capacity)) {
    ktPoolDelete(allocator, factory);
    return KT_FAIL(KtErr::kNoMemory, "MultiModel: no room for %u models", capacity);
  }
  factory->owner = allocator;
  g_multiFactory = factory;
  return defs.registerComponentFactory(factory, allocator);
}

void KtMultiModelComponent::destroyFactory(KtGameObjectDefinitions* defs) {
  if (g_multiFactory == nullptr) return;
  if (defs != nullptr) (void)defs->unregisterComponentFactory(g_multiFactory);  // absent is fine
  ktPoolDelete(g_multiFactory->poseAllocator, g_multiFactory);
  g_multiFactory = nullptr;
}

KtMultiModelComponentFactory* KtMultiModelComponent::getFactory() { return g_multiFactory; }

void KtMultiModelComponent::syncAll() {
  KtMultiModelComponentFactory* factory = g_multiFactory;
  if (factory == nullptr) return;
  // Walked without the lock, as in KtModelComponent::syncAll, so no component may be marked or
  // destroyed meanwhile.
  for (KtMultiModelComponent* component : factory->dirtyList) component->sync();
  factory->dirtyList.clear();
}

void KtMultiModelComponent::discardAll() {
  if (g_multiFactory != nullptr) g_multiFactory->dirtyList.clear();
}
