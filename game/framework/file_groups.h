// The game's content in twelve numbered batches: the UI and data needed at boot, the front end,
// the assets shared by every race, the race world, and batches other systems fill per race.
// Each batch is an ordered list of file elements that load front to back and unload back to
// front, one at a time; a failed load turns the batch round.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "game_subsystem.h"
#include "world/loading/kt_async_request_list.h"

#include <cstdint>
#include <initializer_list>

class GameModule;
class KtIAllocPool;

class FileElement {
public:
  enum State : int32_t { kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };
  virtual ~FileElement() = default;
  virtual void load(GameModule* game) = 0;
  virtual void unload(GameModule* game) = 0;
  virtual void update(float dt) { (void)dt; }

  int32_t state = kUnloaded;
  int32_t failed = 0;
};

// One asset group through world control; the request list comes from the pool
// "GAME_FILE_ELEMENT_LOADING" of "UPDATE" (the game's heap when that is missing).
class AssetGroupElement : public FileElement {
public:
  AssetGroupElement(const char* groupName, KtIAllocPool* allocator) : name(groupName), allocator(allocator) {}
  ~AssetGroupElement() override { releaseRequests(); }
  void load(GameModule* game) override;
  void unload(GameModule* game) override;
  void update(float dt) override;

  const char* name;
  bool unloadable = true;
  KtIAllocPool* allocator;
  KtAsyncRequestList* requests = nullptr;

protected:
  // Starts the group's load or unload; a refusal fails the element at once.
  void start(GameModule* game, bool loading);
  void releaseRequests();
};

class NamedAssetGroupElement : public AssetGroupElement {
public:
  NamedAssetGroupElement(const char* groupName, bool canUnload, KtIAllocPool* allocator);
  char copy[128] = {};
};

class GameValueDataElement : public FileElement {
public:
  void load(GameModule* game) override;
  void unload(GameModule* game) override;
};

class UiRefreshElement : public FileElement {
public:
  void load(GameModule* game) override;
  void unload(GameModule* game) override;
};

class EnvironmentElement : public FileElement {
public:
  explicit EnvironmentElement(int32_t mode) : mode(mode) {}
  void load(GameModule* game) override;
  void unload(GameModule* game) override;
  int32_t mode;
};

// The track's colour grading: its material handed to the environment, its group loaded.
class ColourGradingElement : public AssetGroupElement {
public:
  explicit ColourGradingElement(KtIAllocPool* allocator) : AssetGroupElement(groupName, allocator) {}
  void load(GameModule* game) override;
  char groupName[128] = {};
  uint64_t materialId = 0;
};

// The standard or mirrored kart assets, swapped when a race wants the other variant.
class KartAssetsElement : public FileElement {
public:
  enum Variant : int32_t { kNone = 0, kStandard = 1, kMirrored = 2 };
  KartAssetsElement(const char* standard, const char* mirrored, KtIAllocPool* allocator)
      : standardName(standard), mirroredName(mirrored), allocator(allocator) {}
  ~KartAssetsElement() override;
  void load(GameModule* game) override;
  void unload(GameModule* game) override;
  void update(float dt) override;

  const char* standardName;
  const char* mirroredName;
  KtIAllocPool* allocator;
  KtAsyncRequestList* requests = nullptr;
  int32_t current = kNone;
  int32_t wanted = kNone;
  bool unloadingCurrent = false;

private:
  void advance();
  void startRequest(bool loading, int32_t variant);
  const char* nameOf(int32_t variant) const { return variant == kMirrored ? mirroredName : standardName; }
  GameModule* m_game = nullptr;
};

// The world of the race being loaded (or the front end's), started through world control.
class WorldElement : public FileElement {
public:
  void load(GameModule* game) override;
  void unload(GameModule* game) override;
  void onManualDone(KtErrorCode code);
  void onStreamingDone(KtErrorCode code);
  void onStopped(KtErrorCode code);
  char worldName[64] = {};
};

class FileGroupBatch {
public:
  FileGroupBatch(int32_t id, GameModule* owner, KtIAllocPool* pool);
  // 12 (the element is not added) when the list cannot grow.
  [[nodiscard]] KtErrorCode add(FileElement* element);
  // Only when every element is unloaded.
  void startLoad();
  // Only when every element is loaded.
  void startUnload();
  void update(float dt);
  // 1 every element loaded (or empty), 0 every element unloaded, 2 otherwise.
  int32_t getState() const;
  int32_t hasFailed() const;
  void clearFailed();
  uint32_t count() const { return elements.count(); }
  void clear() { elements.clear(); }

  int32_t id;
  GameModule* owner;
  KtVector<FileElement*> elements;
  int32_t current = -1;

private:
  bool all(int32_t state) const;
  bool m_loading = false;  // the direction of the last start
};

class FileGroupSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kBatchCount = 12;
  enum BatchState : int32_t { kBatchUnloaded = 0, kBatchLoaded = 1, kBatchBusy = 2 };

  FileGroupSystem() { runWhenPaused = 1; }
  ~FileGroupSystem() override;
  // Builds the twelve batches from the pool "UI" of "UPDATE" (the game's heap without it).
  [[nodiscard]] KtErrorCode initialise() override;
  // The same over pool, for a host without an application (its elements load through the owner).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool);
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  void loadBatch(int32_t id);
  void unloadBatch(int32_t id);
  int32_t getBatchState(int32_t id) const;
  FileGroupBatch* findBatch(int32_t id) const;
  // A load's own asset group, added to a batch and freed again by clearBatch.
  [[nodiscard]] KtErrorCode addNamedGroup(int32_t id, const char* name);
  // Drops the entries of an unloaded batch, freeing them.
  void clearBatch(int32_t id);

  // The states' questions, by batch number.
  bool isLoaded(int32_t id) const { return getBatchState(id) == kBatchLoaded; }
  bool isUnloaded(int32_t id) const { return getBatchState(id) == kBatchUnloaded; }
  bool isEmpty(int32_t id) const;
  bool hasFailed(int32_t id) const;
  void clearFailed(int32_t id);
  // The language's font group: "ui_fonts_standard" unless the index has its own; null above 12.
  static const char* fontGroupFor(int32_t languageIndex);

private:
  [[nodiscard]] KtErrorCode build();
  template <class T, class... Args>
  [[nodiscard]] KtErrorCode addElement(FileGroupBatch* batch, Args&&... args);
  [[nodiscard]] KtErrorCode addGroups(FileGroupBatch* batch, std::initializer_list<const char*> names);
  void destroy();

  KtIAllocPool* m_pool = nullptr;
  KtIAllocPool* m_requestPool = nullptr;
  KtVector<FileGroupBatch*>* m_batches = nullptr;
  KtVector<FileElement*>* m_owned = nullptr;  // the elements the system made itself
  int32_t m_lastState[kBatchCount] = {};
};
