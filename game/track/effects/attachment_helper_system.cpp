// Attachment definitions from the game values, the helper and auto-attacher factories and
// their per-frame passes.
#include "track/effects/attachment_helper_system.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/game_module.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "track/effects/attachment_helper.h"
#include "track/effects/auto_attacher.h"
#include "world/attachments/kt_attachment_system_module.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

#include <cstring>

// Owns the attachment definitions read from the game values and the two factories that create
// helpers and auto-attachers. initialise picks the pool and engine modules, postInitialise
// registers the factories, and activate reads the definitions, which helpers then find by name
// while they initialise. The factories list each component they create and unlist it before
// destroying it, so update can walk both lists without meeting a dead one. The definitions belong
// to this system, while the components belong to their factories.
KT_DEFINE_TYPE(AttachmentHelperSystem, "AttachmentHelperSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(AutoAttacher, "AutoAttacher", &KtGameComponent::s_typeInfo);

namespace {
template <class T>
void removeFrom(KtVector<T*>& list, T* item) {
  // Returns right after the removal, because the elements behind it may have shifted. An item that
  // is not listed is ignored, which covers components destroyed after shutdown emptied the lists.
  for (uint32_t i = 0; i < list.count(); ++i)
    if (list[i] == item) {
      list.remove(i);
      return;
    }
}
} // namespace

const char* AttachmentPointDefinition::getName() const { return name != nullptr ? GameValueString::read(name->value) : ""; }

// Fills missing numbers with 0, so a list of 0.5 and 1 gives (0.5, 1, 0) and a missing value gives
// no offset. Numbers past the third are ignored.
void AttachmentPointDefinition::getOffset(float out[3]) const {
  const KtVector<float>* list = offset != nullptr ? GameValueFloatList::getList(offset->value) : nullptr;
  for (uint32_t i = 0; i < 3; ++i) out[i] = list != nullptr && i < list->count() ? (*list)[i] : 0.0f;
}

GameSubsystem* AttachmentHelperSystem::make(KtIAllocPool* heap) { return ktPoolNew<AttachmentHelperSystem>(heap); }

AttachmentHelperSystem::AttachmentHelperSystem(KtIAllocPool* heap)
    : pool(heap != nullptr ? heap : &KtMemorySystem::getDefault()), m_definitions(pool), m_helpers(pool), m_autoAttachers(pool) {
  (void)m_definitions.setCapacity(0, KtVector<AttachmentDefinition*>::kUnbounded);
  (void)m_helpers.setCapacity(0, KtVector<AttachmentHelper*>::kUnbounded);
  (void)m_autoAttachers.setCapacity(0, KtVector<AutoAttacher*>::kUnbounded);
}

// The factories are members of this object, so shutdown has to take them off the engine's
// definitions before they disappear.
AttachmentHelperSystem::~AttachmentHelperSystem() {
  (void)shutdown();
  freeDefinitions();
}

AttachmentHelperSystem::HelperFactory::HelperFactory(AttachmentHelperSystem* owner)
    : KtGameComponentFactory(AttachmentHelper::s_typeInfo), system(owner) {}

KtGameComponent* AttachmentHelperSystem::HelperFactory::createComponent() {
  // owner is the allocation pool here, unlike the constructor's parameter of that name, which is
  // the system. Without a pool no helper is made.
  auto* helper = owner != nullptr ? ktPoolNew<AttachmentHelper>(owner, system, owner) : nullptr;
  // A helper that cannot be listed would never have its offsets refreshed, so it is deleted and
  // creation fails instead.
  if (helper != nullptr && system->addHelper(helper) != 0) {
    ktPoolDelete(owner, helper);
    return nullptr;
  }
  return helper;
}

KtErrorCode AttachmentHelperSystem::HelperFactory::destroyComponent(KtGameComponent* component) {
  // Unlisted first, since the base call may free the component and the cast pointer would then be
  // dead.
  system->removeHelper(static_cast<AttachmentHelper*>(component));
  return KtGameComponentFactory::destroyComponent(component);
}

AttachmentHelperSystem::AutoAttacherFactory::AutoAttacherFactory(AttachmentHelperSystem* owner)
    : KtGameComponentFactory(AutoAttacher::s_typeInfo), system(owner) {}

KtGameComponent* AttachmentHelperSystem::AutoAttacherFactory::createComponent() {
  auto* attacher = owner != nullptr ? ktPoolNew<AutoAttacher>(owner, system) : nullptr;
  // Same rule as for helpers: unlisted means never updated, so the attacher is given up.
  if (attacher != nullptr && system->addAutoAttacher(attacher) != 0) {
    ktPoolDelete(owner, attacher);
    return nullptr;
  }
  return attacher;
}

KtErrorCode AttachmentHelperSystem::AutoAttacherFactory::destroyComponent(KtGameComponent* component) {
  system->removeAutoAttacher(static_cast<AutoAttacher*>(component));
  return KtGameComponentFactory::destroyComponent(component);
}

KtErrorCode AttachmentHelperSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // The constructor's pool stays when this one is not found. Definitions are allocated from and
  // returned to pool, so it must not change while any exist; initialise therefore has to come
  // before activate.
  if (KtIAllocPool* found = maps != nullptr ? maps->findPool("APPLICATION", "VYR_APPLICATION") : nullptr) pool = found;
  if (owner != nullptr) {
    // Helpers copy worldObjects and attachSystem during their own initialise, so both must be set
    // before the first helper is built.
    worldObjects = owner->getKtWorldObjectModule();
    KtAttachmentSystemModule* attach = owner->getKtAttachmentSystemModule();
    attachSystem = attach != nullptr ? attach->getHierarchy() : nullptr;
  }
  return 0;
}

KtErrorCode AttachmentHelperSystem::postInitialise() {
  KtGameObjectBuilderModule* builder = owner != nullptr ? owner->getKtGameObjectBuilderModule() : nullptr;
  KtGameObjectDefinitions* definitions = builder != nullptr ? builder->getDefinitions() : nullptr;
  // Without a builder the factories stay unregistered and this still counts as success. A non-null
  // m_registeredOn means they are already in place.
  if (definitions == nullptr || m_registeredOn != nullptr) return 0;
  return registerFactories(*definitions, pool);
}

// Removing both factories first makes a repeated call on the same definitions harmless.
KtErrorCode AttachmentHelperSystem::registerFactories(KtGameObjectDefinitions& defs, KtIAllocPool* owner) {
  (void)defs.unregisterComponentFactory(&m_helperFactory);  // absent is fine
  (void)defs.unregisterComponentFactory(&m_autoAttacherFactory);
  if (KtErrorCode code = defs.registerComponentFactory(&m_helperFactory, owner)) return code;
  // Set between the two registrations so that shutdown still removes the helper factory when the
  // second one fails.
  m_registeredOn = &defs;
  return defs.registerComponentFactory(&m_autoAttacherFactory, owner);
}

void AttachmentHelperSystem::unregisterFactories(KtGameObjectDefinitions& defs) {
  (void)defs.unregisterComponentFactory(&m_helperFactory);
  (void)defs.unregisterComponentFactory(&m_autoAttacherFactory);
  // Taking the factories off some other definitions object must not make shutdown forget the one
  // still recorded.
  if (m_registeredOn == &defs) m_registeredOn = nullptr;
}

void AttachmentHelperSystem::activate() {
  // A missing database counts as success with no definitions; only running out of memory leaves
  // enabled untouched.
  if (readDefinitions(GameValueDatabase::instance()) != 0) return;
  enabled = 1;
}

KtErrorCode AttachmentHelperSystem::update(float) {
  // Offsets are refreshed before the auto-attachers run, so these work with this frame's points.
  for (uint32_t i = 0; i < m_helpers.count(); ++i) m_helpers[i]->refreshOffsets();
  for (uint32_t i = 0; i < m_autoAttachers.count(); ++i) m_autoAttachers[i]->update();
  return 0;
}

// Can run twice, as the destructor calls it again: m_registeredOn is null by then and the lists
// are empty. The listed components are not deleted here.
KtErrorCode AttachmentHelperSystem::shutdown() {
  if (m_registeredOn != nullptr) unregisterFactories(*m_registeredOn);
  (void)m_helpers.setCapacity(0, KtVector<AttachmentHelper*>::kUnbounded);
  (void)m_autoAttachers.setCapacity(0, KtVector<AutoAttacher*>::kUnbounded);
  return 0;
}

// Ends the life of every pointer findDefinition gave out, including those held in a helper's
// definition field.
void AttachmentHelperSystem::freeDefinitions() {
  for (uint32_t i = 0; i < m_definitions.count(); ++i) ktPoolDelete(pool, m_definitions[i]);
  (void)m_definitions.setCapacity(0, KtVector<AttachmentDefinition*>::kUnbounded);
}

KtErrorCode AttachmentHelperSystem::readDefinitions(const GameValueDatabase* values) {
  // The old set goes first, so reading again replaces the definitions instead of adding to them.
  freeDefinitions();
  if (values == nullptr) return 0;
  GameValueCollection collection(values, "attachment", "attachment_collection");
  const int32_t count = collection.getCount();
  for (int32_t i = 0; i < count; ++i) {
    auto* definition = ktPoolNew<AttachmentDefinition>(pool, pool);
    if (definition == nullptr || m_definitions.append(definition) != 0) {
      // Deleted here because a failed append leaves the definition outside the list, where
      // freeDefinitions would not find it.
      if (definition != nullptr) ktPoolDelete(pool, definition);
      // All or nothing: the definitions already read are dropped as well, so no partial set
      // remains.
      freeDefinitions();
      return KT_FAIL(KtErr::kNoMemory, "AttachmentHelperSystem: no room for %d definitions", count);
    }
    GameValueCollection instance = collection.getInstance(i);
    (void)KtString::copyBounded(definition->name, GameValueString::read(instance.getField("_metadata_")->value), sizeof(definition->name));
    GameValueCollection pointSet = GameValueCollection::initChild(instance, "attachment_point");
    const int32_t points = pointSet.getCount();
    // Sized exactly, once, before the loop; a definition with no points skips this and stays valid
    // with an empty list.
    if (points > 0 && definition->points.setCapacity(static_cast<uint32_t>(points), static_cast<uint32_t>(points)) != 0) {
      freeDefinitions();
      return KT_FAIL(KtErr::kNoMemory, "AttachmentHelperSystem: no room for the points of %s", definition->name);
    }
    for (int32_t j = 0; j < points; ++j) {
      GameValueCollection p = pointSet.getInstance(j);
      AttachmentPointDefinition point;
      // Keeps the value entries and not their contents, so getName and getOffset read the current
      // value on each call. That is how refreshOffsets notices an edited offset.
      point.name = p.getField("_metadata_");
      point.offset = p.getField("at_offset");
      point.boneName = p.getField("at_bonename");
      // Unlike the offset, the type is read once, so changing it takes another readDefinitions.
      // The comparison respects case: "Bone" makes a bone point, "bone" an offset point.
      const char* type = GameValueString::read(p.getField("at_type")->value);
      // "Bone" and "Node" are bone points; every other text is an offset point
      point.type = std::strcmp(type, "Bone") == 0 || std::strcmp(type, "Node") == 0 ? AttachmentPointDefinition::kBone
                                                                                  : AttachmentPointDefinition::kOffset;
      (void)definition->points.append(point);  // room was made above
    }
  }
  if (count > 0) KtLog::outputArgs("GAME", "AttachmentHelperSystem: %d attachment definitions\n", count);
  return 0;
}

// Case matters here, unlike in the point lookup. With duplicate names the first one read wins, and
// a null name gives null.
const AttachmentDefinition* AttachmentHelperSystem::findDefinition(const char* name) const {
  for (uint32_t i = 0; name != nullptr && i < m_definitions.count(); ++i)
    if (std::strcmp(m_definitions[i]->name, name) == 0) return m_definitions[i];
  return nullptr;
}

// On failure the caller still owns the helper; createComponent then deletes it.
KtErrorCode AttachmentHelperSystem::addHelper(AttachmentHelper* helper) {
  KT_FAIL_IF(m_helpers.append(helper) != 0, KtErr::kNoMemory, "AttachmentHelperSystem: no room to list a helper");
  return 0;
}
void AttachmentHelperSystem::removeHelper(AttachmentHelper* helper) { removeFrom(m_helpers, helper); }

KtErrorCode AttachmentHelperSystem::addAutoAttacher(AutoAttacher* attacher) {
  KT_FAIL_IF(m_autoAttachers.append(attacher) != 0, KtErr::kNoMemory, "AttachmentHelperSystem: no room to list an auto-attacher");
  return 0;
}
void AttachmentHelperSystem::removeAutoAttacher(AutoAttacher* attacher) { removeFrom(m_autoAttachers, attacher); }
