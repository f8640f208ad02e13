// The attachment-point definitions of every kind of object (game values "attachment" /
// "attachment_collection"), read when the game values are ready, and the per-frame work of the
// "AttachmentHelper" and "AutoAttacher" components: live offsets and automatic attaching.
#pragma once

#include "base/containers/kt_vector.h"
#include "game_subsystem.h"
#include "world/kt_game_component.h"

#include <cstdint>

class AttachmentHelper;
class AutoAttacher;
class KtAttachmentHierarchy;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtWorldObjectModule;
class GameValueDatabase;
struct GameValueEntry;

struct AttachmentPointDefinition {
  static constexpr uint32_t kBone = 0, kOffset = 1;
  const GameValueEntry* name = nullptr;
  const GameValueEntry* offset = nullptr;
  const GameValueEntry* boneName = nullptr;
  uint32_t type = kOffset;
  // The point's name ("" when unset) and the (x, y, z) of "at_offset" (0 past the list).
  const char* getName() const;
  void getOffset(float out[3]) const;
};

struct AttachmentDefinition {
  explicit AttachmentDefinition(KtIAllocPool* pool) : points(pool) {}
  char name[64] = {};
  KtVector<AttachmentPointDefinition> points;
};

class AttachmentHelperSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static GameSubsystem* make(KtIAllocPool* heap);
  explicit AttachmentHelperSystem(KtIAllocPool* pool = nullptr);
  ~AttachmentHelperSystem() override;

  // The pool, the world objects and the attachment hierarchy from the game module.
  [[nodiscard]] KtErrorCode initialise() override;
  // The two component factories on the game-object builder's definitions.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // Reads the definitions; enabled.
  void activate() override;
  // Offsets first, then the auto-attachers' pass.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Every instance of "attachment"/"attachment_collection" in collection order (12 when the
  // records cannot be had: none are kept then).
  [[nodiscard]] KtErrorCode readDefinitions(const GameValueDatabase* values);
  // Exact name (case-sensitive); null when none.
  const AttachmentDefinition* findDefinition(const char* name) const;
  uint32_t getDefinitionCount() const { return m_definitions.count(); }

  [[nodiscard]] KtErrorCode registerFactories(KtGameObjectDefinitions& defs, KtIAllocPool* pool);
  void unregisterFactories(KtGameObjectDefinitions& defs);
  [[nodiscard]] KtErrorCode addHelper(AttachmentHelper* helper);
  void removeHelper(AttachmentHelper* helper);
  [[nodiscard]] KtErrorCode addAutoAttacher(AutoAttacher* attacher);
  void removeAutoAttacher(AutoAttacher* attacher);

  KtIAllocPool* pool;
  KtWorldObjectModule* worldObjects = nullptr;
  KtAttachmentHierarchy* attachSystem = nullptr;

private:
  class HelperFactory : public KtGameComponentFactory {
  public:
    explicit HelperFactory(AttachmentHelperSystem* system);
    KtGameComponent* createComponent() override;
    KtErrorCode destroyComponent(KtGameComponent* component) override;
    AttachmentHelperSystem* system;
  };
  class AutoAttacherFactory : public KtGameComponentFactory {
  public:
    explicit AutoAttacherFactory(AttachmentHelperSystem* system);
    KtGameComponent* createComponent() override;
    KtErrorCode destroyComponent(KtGameComponent* component) override;
    AttachmentHelperSystem* system;
  };
  void freeDefinitions();

  KtVector<AttachmentDefinition*> m_definitions;
  KtVector<AttachmentHelper*> m_helpers;
  KtVector<AutoAttacher*> m_autoAttachers;
  HelperFactory m_helperFactory{this};
  AutoAttacherFactory m_autoAttacherFactory{this};
  KtGameObjectDefinitions* m_registeredOn = nullptr;
};
