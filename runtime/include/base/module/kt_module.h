// The base of the engine's and the game's modules and the factories that make them by class name.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

struct KtFrameTime;
class KtIAllocPool;
class KtModuleSystem;

class KtModule {
  KT_DECLARE_ROOT_TYPE()

public:
  KtModule() = default;
  virtual ~KtModule() = default;
  KtModule(const KtModule&) = delete;
  KtModule& operator=(const KtModule&) = delete;

  // Once, right after every module was created.
  [[nodiscard]] virtual KtErrorCode preInitialise() { return 0; }
  // Once: find the modules this one needs with KtModuleSystem::findModule and check their type.
  [[nodiscard]] virtual KtErrorCode resolveModules(KtModuleSystem* system) {
    (void)system;
    return 0;
  }
  // Once; a non-zero result fails start-up.
  [[nodiscard]] virtual KtErrorCode initialise() { return 0; }
  [[nodiscard]] virtual KtErrorCode activate() { return 0; }
  [[nodiscard]] virtual KtErrorCode deactivate() { return 0; }
  // Every sub-step of a frame but the last.
  [[nodiscard]] virtual KtErrorCode updateStep(const KtFrameTime& time) {
    (void)time;
    return 0;
  }
  // The last (or only) step; a module that overrides it without forwarding runs once a frame.
  [[nodiscard]] virtual KtErrorCode update(const KtFrameTime& time) { return updateStep(time); }
  [[nodiscard]] virtual KtErrorCode synchronise() { return 0; }
  [[nodiscard]] virtual KtErrorCode shutdown() { return 0; }
};

// One static object per module class, linked into a process-wide list at static initialisation.
class KtModuleFactory {
public:
  // Links the factory at the head of the list; the name is not copied, duplicates are not checked.
  explicit KtModuleFactory(const char* name);
  // Does not unlink: factories live until process exit.
  virtual ~KtModuleFactory() {}
  KtModuleFactory(const KtModuleFactory&) = delete;
  KtModuleFactory& operator=(const KtModuleFactory&) = delete;

  // The module constructed in storage from pool (aligned to 4 at least), or null.
  virtual KtModule* create(KtIAllocPool* pool) = 0;
  const char* getName() const { return m_name; }
  KtModuleFactory* getNext() const { return m_next; }

  // The latest registered factory of exactly this name (case-sensitive), or null.
  static KtModuleFactory* find(const char* name);
  static KtModuleFactory* listHead();

private:
  KtModuleFactory* m_next;
  const char* m_name;
};

// The usual factory: constructs Module in the pool's storage.
template <class Module>
class KtModuleFactoryOf : public KtModuleFactory {
public:
  explicit KtModuleFactoryOf(const char* name) : KtModuleFactory(name) {}
  KtModule* create(KtIAllocPool* pool) override;
};

// Defines the factory of Class under its class name; place in the class's source file.
#define KT_DEFINE_MODULE_FACTORY(Class) static KtModuleFactoryOf<Class> kt_moduleFactory_##Class(#Class)
