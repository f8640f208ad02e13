// The module "WorldObjects": owns the world-object store, the tag index and the existence links,
// registers the world-object and exist components, and creates, finds and destroys world objects.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/module/kt_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_world_object_component.h"
#include "world/loading/kt_exist_component.h"

class KtApplicationModule;
class KtAttachmentHierarchy;
class KtArchiveReader;
class KtPropertiesModule;
class KtPropertyStore;
class KtTagIndex;
class KtWorldObjectRecord;
class KtWorldObjectStore;

// A world object as the rest of the program holds it; null designates none.
using KtWorldObjectHandle = KtWorldObjectRecord*;

// Told of every creation and destruction of a world object.
class KtWorldObjectListener {
public:
  virtual ~KtWorldObjectListener() = default;
  virtual void onWorldObjectCreated(KtWorldObjectHandle handle, bool revived) = 0;
  virtual void onWorldObjectDestroyed(KtWorldObjectHandle handle, bool archived) = 0;
};

class KtWorldObjectModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  KtWorldObjectModule() = default;
  ~KtWorldObjectModule() override;

  // "Application", "GameObjectBuilder" and "Properties" are required (22 without them);
  // "AttachSystem" is optional.
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  KtErrorCode initialise() override;
  KtErrorCode shutdown() override;

  // Without the application: store over pool with these definitions and property store.
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtGameObjectBuilderModule* builder,
                                           KtPropertyStore* properties);

  // A live persistent object with the id is answered as it is (no listener told); an archived
  // non-persistent one is revived; otherwise a new object is made. restoring keeps it pending
  // until its saved state is read.
  [[nodiscard]] KtErrorCode create(KtComponentInitContext& def, KtWorldObjectHandle& out, bool restoring = false);
  // create, then the object's saved state from in.
  [[nodiscard]] KtErrorCode createAndRestore(KtComponentInitContext& def, KtArchiveReader& in, KtWorldObjectHandle& out);
  // Persistent objects stay (0); others are archived when their flags say so, else destroyed.
  [[nodiscard]] KtErrorCode destroy(KtWorldObjectHandle handle);
  // The object's definition is going: it goes too, persistent or not, and is not archived.
  [[nodiscard]] KtErrorCode destroyWithDefinition(KtWorldObjectHandle handle);
  // The live object with exactly that id; null when none.
  KtWorldObjectHandle findById(const KtWorldObjectId& id) const;
  // The same, looking first where slot says it was found last (KtWorldObjectStore::findActiveById).
  KtWorldObjectHandle findById(const KtWorldObjectId& id, uint32_t& slot) const;
  // The id of the first live object whose instance name matches ignoring case; null when none.
  const KtWorldObjectId* findIdByName(const char* name) const;
  // The object a handle from outside (a script's) names; null for null, for one destroyed since
  // and for anything else, which is compared with the live and pending objects, never read.
  KtWorldObjectRecord* getGameObject(KtWorldObjectHandle handle) const;
  // Appends every live object in store order; 12 when out cannot grow.
  [[nodiscard]] KtErrorCode listHandles(KtVector<KtWorldObjectHandle>& out) const;
  // Every live, pending and archived object goes, persistent ones too; the last failure.
  KtErrorCode destroyAll();
  // Loading mode, then destroyAll.
  KtErrorCode resetForLoad();
  // Listeners are added and removed directly on this list.
  KtVector<KtWorldObjectListener*>* getListeners() const { return m_listeners; }
  KtExistLinkTable* getLinkTable() const { return m_links; }
  KtGameObjectBuilderModule* getBuilder() const { return m_builder; }

  KtWorldObjectStore* getStore() const { return m_store; }
  KtTagIndex* getTagIndex() const { return m_tags; }
  // Objects made from now on carry the hierarchy; destroyed ones are detached from it.
  void setAttachmentHierarchy(KtAttachmentHierarchy* hierarchy) { m_factory.attachSystem = hierarchy; }

private:
  void notifyCreated(KtWorldObjectHandle handle, bool revived);
  // The listeners are told and the object leaves the attachment hierarchy.
  void leave(KtWorldObjectHandle handle, bool archive);

  KtApplicationModule* m_application = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtPropertiesModule* m_properties = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtWorldObjectStore* m_store = nullptr;
  KtTagIndex* m_tags = nullptr;
  KtWorldObjectComponentFactory m_factory;
  KtExistComponentFactory m_existFactory;
  KtVector<KtWorldObjectListener*>* m_listeners = nullptr;
  KtExistLinkTable* m_links = nullptr;
};
