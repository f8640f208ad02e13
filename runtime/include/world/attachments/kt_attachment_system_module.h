// "AttachSystem": owns the attachment hierarchy, registers the attachment component, updates
// every attached object once a frame and serves the console commands "attach", "detach",
// "createAP" and "toggleasdebug".
#pragma once

#include "base/debug/kt_debug_console.h"
#include "base/module/kt_module.h"

class KtApplicationModule;
class KtAttachmentHierarchy;
class KtDebugOSDModule;
class KtDebugTextTarget;
class KtGameObjectBuilderModule;
class KtGameObjectDefinitions;
class KtIAllocPool;
class KtWorldObjectModule;
class KtWorldObjectRecord;

class KtAttachmentSystemModule : public KtModule {
  KT_DECLARE_TYPE()

public:
  ~KtAttachmentSystemModule() override;
  // "Application", "WorldObjects" and "GameObjectBuilder" are required (22).
  KtErrorCode resolveModules(KtModuleSystem* system) override;
  // 14 without the pool "VYR_APPLICATION" or when the hierarchy cannot be had.
  KtErrorCode initialise() override;
  KtErrorCode updateStep(const KtFrameTime& time) override;
  KtErrorCode shutdown() override;

  // Set-up without the application; worldObjects may be null (no console objects then).
  [[nodiscard]] KtErrorCode initialiseWith(KtIAllocPool* pool, KtGameObjectDefinitions* defs,
                                           KtWorldObjectModule* worldObjects);
  KtAttachmentHierarchy* getHierarchy() const { return m_hierarchy; }
  bool isShowingDebug() const { return m_showDebug; }
  // The hierarchy's three tables as the debug display's lines, drawn by printer at the left
  // edge (logged when printer is null).
  void showTables(KtDebugTextTarget* printer) const;

  int commandAttach(const KtConsoleArgs& args, const char* text);
  int commandDetach(const KtConsoleArgs& args, const char* text);
  int commandCreatePoint(const KtConsoleArgs& args, const char* text);
  int commandToggleDebug(const KtConsoleArgs& args, const char* text);
  // "createAP" on one object: params split at spaces, the first word skipped.
  [[nodiscard]] KtErrorCode createPoint(KtWorldObjectRecord* record, const char* name, const char* params);
  // An active object by index in the world-object list or by instance name; null when none.
  KtWorldObjectRecord* findObject(const char* text);

private:
  KtApplicationModule* m_application = nullptr;
  KtWorldObjectModule* m_worldObjects = nullptr;
  KtGameObjectBuilderModule* m_builder = nullptr;
  KtDebugOSDModule* m_debugOsd = nullptr;
  KtGameObjectDefinitions* m_definitions = nullptr;
  KtIAllocPool* m_pool = nullptr;
  KtAttachmentHierarchy* m_hierarchy = nullptr;
  bool m_showDebug = false;
};
