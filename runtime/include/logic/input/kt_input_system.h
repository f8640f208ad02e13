// The input system: input libraries, loaded action maps and one live context per player (plus
// the default context, into which every connecting control set is bound), queried per action.
// Players and contexts are guarded by one recursive lock, the map list by another, always taken
// in that order; listeners hear of assignment changes after the locks are released.
#pragma once

#include "base/containers/kt_delegate.h"
#include "base/containers/kt_vector.h"
#include "base/debug/kt_input_actions.h"
#include "base/sync/kt_mutex.h"
#include "logic/input/kt_input_action_map.h"
#include "logic/input/kt_input_device_manager.h"

class KtIAllocPool;

class KtInputSystem : public KtInputActionSource {
public:
  static constexpr uint32_t kDefaultPlayer = 0xFFFFFFFFu;
  using AssignmentListener = KtDelegate<void(int32_t, uint32_t, const KtInputControlId&)>;
  using MapListener = KtDelegate<void(int32_t, const char*, KtInternedName)>;

  // Makes the device manager and the empty default context.
  explicit KtInputSystem(KtIAllocPool* pool);
  ~KtInputSystem() override;
  KtInputSystem(const KtInputSystem&) = delete;
  KtInputSystem& operator=(const KtInputSystem&) = delete;

  // 12 when the default context could not be made.
  KtErrorCode getConstructResult() const { return m_constructResult; }
  KtInputDeviceManager& getDevices() { return m_devices; }

  [[nodiscard]] KtErrorCode updateLibraries(double frameTime) { return m_devices.update(frameTime); }
  // Every binding of every context; the first non-zero code after visiting all.
  [[nodiscard]] KtErrorCode updateActions();

  // Module path: every ActionMap of the document; 37 (kept the first) for a loaded name.
  [[nodiscard]] KtErrorCode loadActionMaps(KtIXmlReader& reader);
  // Asset path: a loaded name is dropped silently; index is the last appended map's position;
  // the map listeners hear each appended map once per device name.
  [[nodiscard]] KtErrorCode loadActionMapsNotify(KtIXmlReader& reader, uint32_t& index);
  uint32_t getActionMapCount();
  KtInternedName getActionMapName(uint32_t index);

  // The first free id from 0; 88 when none is free.
  [[nodiscard]] KtErrorCode addPlayer(uint32_t& id);
  // 22 for the default id, 2 when absent.
  [[nodiscard]] KtErrorCode removePlayer(uint32_t id);
  // Null when absent (and for ids at or past the number of contexts).
  KtInputActionMap* getContext(uint32_t id);
  KtInputLibrary* findLibrary(KtInternedName name) const { return m_devices.findLibrary(name); }
  // Rebuilds the context from the connected control sets with the best maps; 2 when absent.
  [[nodiscard]] KtErrorCode refreshPlayer(uint32_t id);
  // The context's bindings become the named map's (unassigned); 2 when either is absent.
  [[nodiscard]] KtErrorCode setActionMap(uint32_t id, KtInternedName map);
  [[nodiscard]] KtErrorCode getMapDeviceNames(KtInternedName map, KtVector<KtInternedName>& out);
  // The first map of the highest priority above 0 serving device; empty when none.
  KtInternedName findBestMapForDevice(KtInternedName device);
  // The connected set of the map's first device; with nothing connected only the device name
  // is written (0). 88 without device names or with no match.
  [[nodiscard]] KtErrorCode resolveControlSet(const char* map, KtInputControlId& out);
  [[nodiscard]] KtErrorCode enumerateControlSets(KtVector<KtInputControlId>& out) { return m_devices.enumerateControlSets(out); }
  [[nodiscard]] KtErrorCode clearPlayerActions(uint32_t id);
  // 19 for an invalid set, 2 when absent; no listener is told.
  [[nodiscard]] KtErrorCode assignControlSet(uint32_t id, const KtInputControlId& set);
  // The player's context reads the connected device set and no other (the listeners hear what
  // changed); 88 for a set that is not connected, 2 for an unknown player.
  [[nodiscard]] KtErrorCode bindPlayerDevice(uint32_t id, const KtInputControlId& set);

  float getActionValue(uint32_t id, KtInternedName action);
  bool isActionDown(uint32_t id, KtInternedName action);
  bool isActionPressed(uint32_t id, KtInternedName action);
  bool isActionReleased(uint32_t id, KtInternedName action);
  // The console's reading: player -1 is the default context.
  float getActionValue(int32_t player, const KtInternedName& action) override {
    return getActionValue(static_cast<uint32_t>(player), KtInternedName(action));
  }
  // The menus' reading, one lock for the four answers.
  bool hasPlayer(uint32_t id) override;
  bool readAction(uint32_t id, const KtInternedName& action, KtInputActionReading& out) override;
  // Whether the set's library lists it as connected now.
  bool isControlConnected(const KtInputControlId& set);
  int32_t hasForceFeedback(const KtInputControlId& set) { return m_devices.hasForceFeedback(set); }
  void setForceFeedback(const KtInputControlId& set, float low, float high) { m_devices.setForceFeedback(set, low, high); }
  void collectKeys(KtVector<uint32_t>& keys) { m_devices.collectKeys(keys); }

  // 1 added, 0 already present.
  int32_t addAssignmentListener(const AssignmentListener& listener);
  // 1 removed, 0 absent.
  int32_t removeAssignmentListener(const AssignmentListener& listener);
  [[nodiscard]] KtErrorCode addMapListener(const MapListener& listener);
  // 2 (recorded) when absent.
  [[nodiscard]] KtErrorCode removeMapListener(const MapListener& listener);

  // The library notifiers' targets (any thread).
  void onConnection(int32_t connected, const KtInputControlId& set);
  void onDeviceEvent(int32_t code) { (void)code; }

private:
  struct Context {
    uint32_t id;
    KtInputActionMap* map;
  };
  struct Difference;

  uint32_t findContextIndex(uint32_t id) const;
  KtInputActionMap* findContextLocked(uint32_t id) const;
  KtInputActionMap* findMapLocked(KtInternedName name) const;
  KtInputActionMap* chooseMapLocked(KtInternedName device, bool lowest) const;
  [[nodiscard]] KtErrorCode parseMaps(KtIXmlReader& reader, bool notify, uint32_t* index);
  void tellAssignments(uint32_t id, const KtVector<KtInputControlId>& before, const KtVector<KtInputControlId>& after);
  void destroyMap(KtInputActionMap* map);
  KtInputActionMap* makeMap();

  KtIAllocPool* m_pool;
  KtInputDeviceManager m_devices;
  KtVector<Context> m_players;  // ordered by id; the default context always present
  KtVector<KtInputActionMap*> m_maps;
  KtVector<AssignmentListener> m_assignmentListeners;
  KtVector<MapListener> m_mapListeners;
  KtMutex m_playersLock;
  KtMutex m_mapsLock;
  KtErrorCode m_constructResult = 0;
};
