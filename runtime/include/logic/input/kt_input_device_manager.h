// The input libraries of the input system: registration by unique name, the per-frame update,
// raw control values for bindings and the relay of connection reports.
#pragma once

#include "base/containers/kt_vector.h"
#include "logic/input/kt_input_library.h"

class KtIAllocPool;

class KtInputDeviceManager {
public:
  // connections and events are the input system's handlers, relayed from every library.
  KtInputDeviceManager(KtIAllocPool* pool, const KtInputConnectionNotifier& connections,
                       const KtInputDeviceEventNotifier& events);
  ~KtInputDeviceManager();
  KtInputDeviceManager(const KtInputDeviceManager&) = delete;
  KtInputDeviceManager& operator=(const KtInputDeviceManager&) = delete;

  // Takes ownership of library (made from pool): 37 for a taken name, 12 when the list cannot
  // grow, or the code of its setNotifiers; on failure the library is destroyed.
  [[nodiscard]] KtErrorCode addLibrary(KtInputLibrary* library);
  [[nodiscard]] KtErrorCode update(double frameTime);
  // -1.0 when no library has the set's library name.
  float getControlValue(const KtInputControlId& set, const KtInputBinding& binding);
  int32_t isKnownControl(const KtInputControlId& set, const KtInputBinding& binding);
  KtInputLibrary* findLibrary(KtInternedName name) const;
  // Every library's instances in library order; 88 when one fails (the others still listed).
  [[nodiscard]] KtErrorCode enumerateControlSets(KtVector<KtInputControlId>& out);
  void collectKeys(KtVector<uint32_t>& keys);
  int32_t hasForceFeedback(const KtInputControlId& set);
  void setForceFeedback(const KtInputControlId& set, float low, float high);
  void destroyLibraries();
  uint32_t getLibraryCount() const { return m_libraries.count(); }
  KtIAllocPool* getPool() const { return m_pool; }

private:
  void onConnection(int32_t connected, const KtInputControlId& set);
  void onDeviceEvent(int32_t code);
  void destroy(KtInputLibrary* library);

  KtIAllocPool* m_pool;
  KtVector<KtInputLibrary*> m_libraries;
  KtInputConnectionNotifier m_connections;
  KtInputDeviceEventNotifier m_events;
};
