// The data stores: objects that exist before any game system, kept by GameModule in a
// registry in creation order, initialised before the systems and shut down after them.
#pragma once

#include "base/core/kt_error.h"
#include "base/core/kt_object_type_info.h"

#include <cstdint>

class GameDataStore;
class GameModule;

// A doubly linked list of stores in creation order.
class GameDataStoreRegistry {
  KT_DECLARE_ROOT_TYPE()

public:
  GameDataStoreRegistry() = default;
  virtual ~GameDataStoreRegistry() = default;
  GameDataStoreRegistry(const GameDataStoreRegistry&) = delete;
  GameDataStoreRegistry& operator=(const GameDataStoreRegistry&) = delete;

  void link(GameDataStore* store);
  void unlink(GameDataStore* store);
  uint32_t count() const { return m_count; }
  GameDataStore* head() const { return m_head; }
  GameDataStore* tail() const { return m_tail; }

private:
  uint32_t m_count = 0;
  GameDataStore* m_head = nullptr;
  GameDataStore* m_tail = nullptr;
};

class GameDataStore {
  KT_DECLARE_ROOT_TYPE()

public:
  enum Flags : uint8_t { kInitialised = 2, kPostInitialised = 4, kActivated = 8 };

  // Links itself at the registry's tail.
  GameDataStore(GameModule* owner, GameDataStoreRegistry* registry);
  // Unlinks itself.
  virtual ~GameDataStore();
  GameDataStore(const GameDataStore&) = delete;
  GameDataStore& operator=(const GameDataStore&) = delete;

  [[nodiscard]] virtual KtErrorCode initialise() { return 0; }
  [[nodiscard]] virtual KtErrorCode postInitialise() { return 0; }
  [[nodiscard]] virtual KtErrorCode activate() { return 0; }
  [[nodiscard]] virtual KtErrorCode shutdown() { return 0; }
  [[nodiscard]] virtual KtErrorCode terminate() { return 0; }

  GameModule* owner;
  GameDataStoreRegistry* registry;
  GameDataStore* next = nullptr;
  GameDataStore* prev = nullptr;
  uint8_t flags = 0;
};
