// "InputModule": the engine module that owns the input system. It makes the libraries and the
// default maps the configuration asks for and the local players, drives the libraries and the
// actions every frame, and ties players to scene objects through their input components (by
// console, script, event node or a restored save).
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "logic/input/kt_input_control_id.h"
#include "logic/input/kt_input_node_target.h"
#include "storage/manager/kt_file_request.h"
#include "world/loading/kt_input_module_base.h"

#include <cstdint>

class KtActionMapAssetFactory;
class KtApplicationModule;
class KtConfigStore;
class KtDSTAssetTypeRegistry;
class KtGameComponent;
class KtGameComponentFactory;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtInputComponent;
class KtInputDefaultAssignment;
class KtInputEventNodes;
class KtInputPlayer;
class KtScriptContext;
class KtScriptSystemModule;
class KtStorageManager;
class KtValue;
struct KtWorldObjectId;

// Reads a whole file into a block of pool that the caller frees; 36 when the wait for the read
// runs out.
using KtInputFileReader = KtDelegate<KtErrorCode(const char*, KtIAllocPool*, void*&, uint32_t&)>;

// What initialise takes from the engine; tests fill it themselves.
struct KtInputModuleSetup {
  KtIAllocPool* pool = nullptr;                // "VYR_INPUT_SYSTEM" of "UPDATE"
  KtConfigStore* config = nullptr;             // null: every default
  KtInputFileReader reader;                    // empty: the default maps are missing
  KtDSTAssetTypeRegistry* registry = nullptr;  // null: no "ACTM" assets
  KtScriptContext* scripts = nullptr;          // null: no script bindings
  KtGameObjectDefinitions* definitions = nullptr;  // null: no "Input" components
};

// The record script action ids are made from.
struct KtActionIdFactory {
  KtIAllocPool* allocator = nullptr;
};

class KtInputSystemModule : public KtInputModuleBase, public KtInputNodeTarget {
  KT_DECLARE_TYPE()

public:
  static constexpr const char* kPadMapFile = "system/defaultPadActionMap.xml";
  static constexpr const char* kTouchMapFile = "system/defaultTouchActionMap.xml";
  static constexpr uint32_t kMapReadWaitMs = 10000;

  KtInputSystemModule() = default;
  ~KtInputSystemModule() override;

  // "Application" (22 when missing or of another class), then the optional "ScriptSystem",
  // "GameObjectBuilder" and "EventSystem".
  [[nodiscard]] KtErrorCode resolveModules(KtModuleSystem* system) override;
  [[nodiscard]] KtErrorCode initialise() override;
  // Libraries, then actions, then the console's keys; the key list is emptied.
  [[nodiscard]] KtErrorCode update(const KtFrameTime& time) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // The whole set-up from setup, stopping at the first failure: 12 when the pool refuses, 6 when
  // the touch library or its default map fails, or the failing player's code.
  [[nodiscard]] KtErrorCode initialiseWith(const KtInputModuleSetup& setup);

  KtInputSystem* getInputSystem() const override { return m_input; }
  uint32_t getInputAssignmentCount() const { return m_players != nullptr ? m_players->count() : 0; }
  // Null past the end.
  KtInputPlayer* getInputAssignment(uint32_t n) const;
  KtIAllocPool* getAllocator() const { return m_pool; }
  const KtActionIdFactory* getActionIdFactory() const { return m_actionIds; }
  KtVector<uint32_t>* getKeyList() const { return m_keys; }

  // Gives the named object's input component the player; with a preset, the player also takes
  // the preset's control set (unless device is 0) and map. 2 for an unknown player or object.
  [[nodiscard]] KtErrorCode assignInput(int32_t player, const char* instance, const char* preset, int32_t device);
  // As assignInput for the object of that id; the device index is always set, 0 included.
  [[nodiscard]] KtErrorCode assignInputById(int32_t player, const KtWorldObjectId& id, const char* preset,
                                            int32_t device) override;
  // Takes the player from the object's component; the player keeps its control set and map.
  [[nodiscard]] KtErrorCode unAssignInput(int32_t player, const char* instance);
  [[nodiscard]] KtErrorCode unAssignInputById(int32_t player, const KtWorldObjectId& id) override;

  // 12 without a component list, 22 for an object that is not an input component.
  [[nodiscard]] KtErrorCode registerComponent(KtGameComponent* component);
  // As registerComponent; 2 when it was not registered.
  [[nodiscard]] KtErrorCode unregisterComponent(KtGameComponent* component);
  uint32_t getComponentCount() const { return m_components != nullptr ? m_components->count() : 0; }

  // "inpt": the count of components with a player, then each one's object id and player index.
  [[nodiscard]] KtErrorCode storeState(KtArchiveWriter& out) override;
  // Assigns each saved entry again ("Preset1", device 0). 5 for a count the section cannot hold.
  [[nodiscard]] KtErrorCode restoreState(KtArchiveReader& in) override;

  // The console commands' bodies; their results are the commands' results.
  int assignInputCommand(const KtVector<KtValue*>& args, const char* text);
  int unAssignInputCommand(const KtVector<KtValue*>& args, const char* text);

private:
  struct Match;
  [[nodiscard]] KtErrorCode loadLibraries(const KtInputModuleSetup& setup);
  [[nodiscard]] KtErrorCode loadDefaultMaps(const KtInputFileReader& reader, const char* path);
  [[nodiscard]] KtErrorCode registerAssetType(KtDSTAssetTypeRegistry* registry);
  [[nodiscard]] KtErrorCode registerComponentType(KtGameObjectDefinitions* definitions);
  [[nodiscard]] KtErrorCode createPlayers(uint32_t count);
  [[nodiscard]] KtErrorCode assign(int32_t player, const Match& match, const char* preset, int32_t device, bool always);
  [[nodiscard]] KtErrorCode unAssign(int32_t player, const Match& match);
  [[nodiscard]] KtErrorCode checkComponent(const KtGameComponent* component) const;
  KtInputPlayer* findPlayer(int32_t index) const;
  KtInputComponent* findComponent(const Match& match, const KtInputPlayer* holder) const;
  KtErrorCode readWithStorage(const char* path, KtIAllocPool* pool, void*& data, uint32_t& size);
  void onAssignment(int32_t assigned, uint32_t context, const KtInputControlId& set);
  void logPlayerActions();
  // The assign, unassign and debug nodes join the event system's registry once it has one.
  void registerEventNodes();
  KtErrorCode release();

  KtApplicationModule* m_application = nullptr;
  KtScriptSystemModule* m_scriptSystem = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtModule* m_eventSystem = nullptr;
  KtInputEventNodes* m_nodes = nullptr;
  bool m_nodesTried = false;
  KtStorageManager* m_storage = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtInputSystem* m_input = nullptr;
  KtActionMapAssetFactory* m_assetFactory = nullptr;
  KtDSTAssetTypeRegistry* m_registry = nullptr;
  KtVector<uint32_t>* m_keys = nullptr;
  KtActionIdFactory* m_actionIds = nullptr;
  KtScriptContext* m_scripts = nullptr;
  KtVector<KtInputPlayer*>* m_players = nullptr;
  KtVector<KtInputComponent*>* m_components = nullptr;
  KtInputDefaultAssignment* m_defaultAssignment = nullptr;
  KtGameComponentFactory* m_componentFactory = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  bool m_listening = false;
  uint64_t m_frame = 0;
  // Reads that outlived their wait: the storage still writes into these records, so they stay
  // until shutdown, which waits for them and frees what they brought.
  struct MapRead {
    KtFileRequestRef request;
    KtStorageBuffer buffer;
    KtIAllocPool* pool = nullptr;
  };
  MapRead m_lateReads[2];
  uint32_t m_lateReadCount = 0;
};
