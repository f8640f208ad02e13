// Kart trios: named bundles of a kart's presentation (a boost effect pack and its suffix, a horn
// and its sound bank, a skid-mark style) and the asset group that holds them. As a race loads the
// system picks each player's boost, horn and skid-mark trios from its vanity candidates by the
// track's name, so every device picks the same, and loads the groups they need in file-group
// batch 8; the kart presentation reads the records by index.
#pragma once

#include "framework/game_subsystem.h"
#include "framework/trio_load_steps.h"

#include <cstdint>

class FileGroupBatch;
class FileGroupSystem;
class KtIAllocPool;
class KtWorldControlModule;
class SkidMarkSteps;
struct GameValueEntry;

// One instance of the game-value collection "trios" of type "TrioDefinition".
struct TrioDefinition {
  enum Field : uint32_t { kBoostEffectPack, kEffectSuffix, kHorn, kHornBank, kSkidMarks, kAssetGroup, kFields };
  static const char* const kFieldNames[kFields];
  const GameValueEntry* fields[kFields] = {};
  // The "assetGroup" text, "" without one.
  const char* assetGroup() const;
};

// No type record of its own: it answers as a GameSubsystem.
class TrioAssetSystem : public GameSubsystem, public TrioLoadSteps {
public:
  static constexpr uint32_t kMaxListed = 9;  // the default trio and two per player

  // The trios come from heap (the pool "PLAYERS" of "UPDATE" once initialised, when there is one).
  explicit TrioAssetSystem(KtIAllocPool* heap);
  ~TrioAssetSystem() override;
  // The maker the program installs for GameModule's "TrioAssetSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // djb2 of the name with its bytes taken as signed, as every device computes it.
  static uint32_t hashName(const char* name);

  // Finds its heap, the file groups, the asset directory and the skid-mark steps.
  [[nodiscard]] KtErrorCode initialise() override;
  // "trios.defaultAssetGroup" and the records of the "trios" collection (none when it is empty).
  void activate() override;
  // A change of the batch to loaded or unloaded refreshes the skid marks; unloaded clears it.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The record at index, or the default trio's for an index past the table; null without trios.
  const TrioDefinition* getTrio(uint32_t index) const;
  int32_t loadTrioAssets() override;
  void releaseTrioAssets() override;

  uint32_t defaultIndex = 0;
  TrioDefinition* trios = nullptr;
  uint32_t trioCount = 0;
  FileGroupBatch* batch = nullptr;
  int32_t batchState = 0;
  KtIAllocPool* heap;
  // From the owner at initialise; a test may set them. Without a directory every group is added.
  FileGroupSystem* groups = nullptr;
  KtWorldControlModule* directory = nullptr;
  SkidMarkSteps* skidMarks = nullptr;
  // The trio indices whose groups the last load asked for, default first.
  uint32_t listed[kMaxListed] = {};
  uint32_t listedCount = 0;

private:
  void freeTrios();
  void addGroup(uint32_t index);
};
