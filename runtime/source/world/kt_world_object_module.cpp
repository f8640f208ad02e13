// The world-object module: store, tag index, spawn and destroy rules, start-up bundles.
#include "world/kt_world_object_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "storage/bundle/kt_async_request.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/manager/kt_storage_system.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/kt_properties_module.h"
#include "world/kt_tag_index.h"
#include "world/kt_world_object_store.h"

#include <cstring>

// Creates, revives, archives and destroys world objects on top of a store, and tells listeners
// about it. resolveModules must succeed before initialise, which finds the pool and passes on to
// initialiseWith; that builds the store, the listener list and two tables from the one pool and
// registers the component factories. create tells listeners once the object exists, while destroy
// tells them and detaches the object before the store lets go of it. shutdown undoes the set-up
// and also serves failed starts and the destructor.
KT_DEFINE_TYPE(KtWorldObjectModule, "WorldObjects", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtWorldObjectModule);

// destructor: nobody is left to hear the code
KtWorldObjectModule::~KtWorldObjectModule() { (void)shutdown(); }

// initialise uses m_application and m_properties untested, so a missing module has to stop the
// start here.
KtErrorCode KtWorldObjectModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  m_properties = ktFindModule<KtPropertiesModule>(system, "Properties");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "WorldObjects: no \"Application\" module");
  KT_FAIL_IF(m_builder == nullptr, KtErr::kInvalid, "WorldObjects: no \"GameObjectBuilder\" module");
  KT_FAIL_IF(m_properties == nullptr, KtErr::kInvalid, "WorldObjects: no \"Properties\" module");
  return 0;
}

KtErrorCode KtWorldObjectModule::initialise() {
  KtMemoryMapManager* maps = m_application->getMemoryMapManager();
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_WORLD_OBJECTS") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "WorldObjects: no pool VYR_WORLD_OBJECTS in map UPDATE");
  if (KtErrorCode code = initialiseWith(pool, m_builder, m_properties->getPropertyStore())) return code;
  KtLog::outputArgs("ENGINE", "WorldObjects: initialised (pool VYR_WORLD_OBJECTS, %u component factories)\n",
                    m_builder->getDefinitions()->getComponentFactoryCount());
  return 0;
}

// All or nothing: four allocations are tried, then tested together, and shutdown frees those that
// worked. m_pool is set first because shutdown deletes through it.
KtErrorCode KtWorldObjectModule::initialiseWith(KtIAllocPool* pool, KtGameObjectBuilderModule* builder,
                                                KtPropertyStore* properties) {
  KT_FAIL_IF(pool == nullptr, KtErr::kNoMemory, "WorldObjects: no pool");
  m_pool = pool;
  m_builder = builder;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  m_store = ktPoolNew<KtWorldObjectStore>(pool, pool, definitions, properties);
  m_listeners = ktPoolNew<KtVector<KtWorldObjectListener*>>(pool, pool);
  m_links = ktPoolNew<KtExistLinkTable>(pool, pool);
  m_tags = ktPoolNew<KtTagIndex>(pool, pool);
  if (m_store == nullptr || m_listeners == nullptr || m_links == nullptr || m_tags == nullptr) {
    (void)shutdown();  // gives back what was made: the module stays as it was
    m_builder = nullptr;
    return KT_FAIL(KtErr::kNoMemory, "WorldObjects: no room for the store");
  }
  if (definitions == nullptr) {
    (void)shutdown();  // as above
    m_builder = nullptr;
    return KT_FAIL(KtErr::kMissingObject, "WorldObjects: the builder has no definitions");
  }
  (void)m_listeners->setCapacity(0, KtVector<KtWorldObjectListener*>::kUnbounded);  // takes no memory
  // The factory gets its tables before it is registered, since the definitions may call it from
  // then on.
  m_existFactory.table = m_links;
  m_existFactory.names = m_tags;
  (void)definitions->registerComponentFactory(&m_factory, pool);  // linking a factory cannot fail
  (void)definitions->registerComponentFactory(&m_existFactory, pool);
  return 0;
}

// Three ways to an object: a persistent definition whose id is active returns that object, and no
// listener is called; a non-persistent one with an archived record revives it; otherwise the store
// makes a new one.
KtErrorCode KtWorldObjectModule::create(KtComponentInitContext& def, KtWorldObjectHandle& out, bool restoring) {
  out = nullptr;
  KT_FAIL_IF(m_store == nullptr, KtErr::kNotSetUp, "WorldObjects: not set up");
  const KtWorldObjectId id = def.id;
  if ((def.flags & KtComponentInitContext::kPersist) != 0) {
    // A persistent definition is never revived from the archive.
    if ((out = m_store->findActiveById(id)) != nullptr) return 0;
  } else if (KtWorldObjectRecord* archived = m_store->findArchivedById(id)) {
    // A record that cannot be revived is destroyed instead of being left in the archive. If the
    // destroying fails too, its code is the one reported.
    if (KtErrorCode code = m_store->revive(archived, def, restoring ? 1 : 0)) {
      const KtErrorCode destroyed = m_store->destroy(archived);
      return KT_FAIL(destroyed != 0 ? destroyed : code, "WorldObjects: %s not revived", def.name != nullptr ? def.name : "?");
    }
    out = archived;
    notifyCreated(out, true);
    return 0;
  }
  if (KtErrorCode code = m_store->create(id, def, out, restoring ? 1 : 0))
    return KT_FAIL(code, "WorldObjects: %s not created", def.name != nullptr ? def.name : "?");
  notifyCreated(out, false);
  return 0;
}

void KtWorldObjectModule::notifyCreated(KtWorldObjectHandle handle, bool revived) {
  for (uint32_t i = 0; m_listeners != nullptr && i < m_listeners->count(); ++i)
    (*m_listeners)[i]->onWorldObjectCreated(handle, revived);
}

// If restoreObject fails, the object stays in the world and out still names it; the caller decides
// what becomes of it.
KtErrorCode KtWorldObjectModule::createAndRestore(KtComponentInitContext& def, KtArchiveReader& in,
                                                  KtWorldObjectHandle& out) {
  if (KtErrorCode code = create(def, out, true)) return code;
  return m_store->restoreObject(out, in);
}

// A persistent object is left alone and 0 returned; destroyWithDefinition removes it. With
// kArchive the record is kept for create to revive, otherwise it is destroyed.
KtErrorCode KtWorldObjectModule::destroy(KtWorldObjectHandle handle) {
  if (handle == nullptr) return 0;
  if ((handle->flags & KtWorldObjectRecord::kPersist) != 0) return 0;
  const bool archive = (handle->flags & KtWorldObjectRecord::kArchive) != 0;
  leave(handle, archive);
  return archive ? m_store->archive(handle) : m_store->destroy(handle);
}

// Ignores kPersist and kArchive: the object is destroyed whatever its flags.
KtErrorCode KtWorldObjectModule::destroyWithDefinition(KtWorldObjectHandle handle) {
  if (handle == nullptr) return 0;
  // a spawned object hung on another (a kart's effect) must not stay behind in the hierarchy
  leave(handle, false);
  return m_store->destroy(handle);
}

// Runs before the store archives or destroys the record, so listeners can still read it through
// the handle and the hierarchy is not left with an object that is gone.
void KtWorldObjectModule::leave(KtWorldObjectHandle handle, bool archive) {
  for (uint32_t i = 0; m_listeners != nullptr && i < m_listeners->count(); ++i)
    (*m_listeners)[i]->onWorldObjectDestroyed(handle, archive);
  // an object leaving the world leaves the attachment hierarchy first (1 when it was not in it)
  if (m_factory.attachSystem != nullptr) (void)m_factory.attachSystem->remove(handle);
}

// A handle is the record's own address, so the store is asked whether it holds it before it is
// given out; null or an unknown handle gives null.
KtWorldObjectRecord* KtWorldObjectModule::getGameObject(KtWorldObjectHandle handle) const {
  return handle != nullptr && m_store != nullptr && m_store->holds(handle) ? handle : nullptr;
}

KtWorldObjectHandle KtWorldObjectModule::findById(const KtWorldObjectId& id) const {
  return m_store != nullptr ? m_store->findActiveById(id) : nullptr;
}

KtWorldObjectHandle KtWorldObjectModule::findById(const KtWorldObjectId& id, uint32_t& slot) const {
  return m_store != nullptr ? m_store->findActiveById(id, slot) : nullptr;
}

// The id lies inside the record, so the pointer is good only as long as the record is.
const KtWorldObjectId* KtWorldObjectModule::findIdByName(const char* name) const {
  KtWorldObjectRecord* record = m_store != nullptr && name != nullptr ? m_store->findActiveByName(name) : nullptr;
  return record != nullptr ? &record->id : nullptr;
}

KtErrorCode KtWorldObjectModule::listHandles(KtVector<KtWorldObjectHandle>& out) const {
  return m_store != nullptr ? m_store->listActive(out) : 0;
}

// Makes no listener calls of its own, unlike destroy.
KtErrorCode KtWorldObjectModule::destroyAll() {
  // Every object goes: none may stay behind as a node of the attachment hierarchy.
  if (m_factory.attachSystem != nullptr) m_factory.attachSystem->detachAll();
  return m_store != nullptr ? m_store->destroyAll() : 0;
}

KtErrorCode KtWorldObjectModule::resetForLoad() { return m_store != nullptr ? m_store->resetForLoad() : 0; }

// May run more than once: each pointer is cleared after its delete, so the destructor finds
// nothing more to free. After a good start m_builder is kept and asked again then, so the builder
// has to outlive this module.
KtErrorCode KtWorldObjectModule::shutdown() {
  if (m_store != nullptr) ktPoolDelete(m_pool, m_store);  // destroys every object first
  m_store = nullptr;
  if (m_builder != nullptr && m_builder->getDefinitions() != nullptr) {
    // shutting down: a factory already gone is fine
    (void)m_builder->getDefinitions()->unregisterComponentFactory(&m_factory);
    (void)m_builder->getDefinitions()->unregisterComponentFactory(&m_existFactory);
  }
  if (m_links != nullptr) ktPoolDelete(m_pool, m_links);
  if (m_listeners != nullptr) ktPoolDelete(m_pool, m_listeners);
  if (m_tags != nullptr) ktPoolDelete(m_pool, m_tags);
  m_links = nullptr;
  m_listeners = nullptr;
  m_tags = nullptr;
  // The factory is a member and outlives the tables, so it must not go on pointing at them.
  m_existFactory.table = nullptr;
  m_existFactory.names = nullptr;
  return 0;
}
