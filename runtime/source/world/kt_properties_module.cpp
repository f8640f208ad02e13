// The properties module: the store, the update thread's queue and the console commands.
#include "world/kt_properties_module.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "world/kt_property_store.h"
#include "world/kt_property_thread_queue.h"

// Creates the property store, the update thread's message queue and the live-edit link, and drives
// them through the module's steps. resolveModules has to run first, because initialise takes the
// pool, the connection and the configuration from the application module; initialiseWith then
// builds the parts. Afterwards updateStep flushes the queue and updates live editing, while
// synchronise swaps the queue and lets the store collect what is unused. The console commands work
// on the same store and share PropertyCommand for their first arguments.
KT_DEFINE_TYPE(KtPropertiesModule, "Properties", &KtModule::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtPropertiesModule);

namespace {

// Counterpart of KtValueType::createValue: the destructor and the return of the memory are
// separate steps, and pool must be the one the value was created from. Null is accepted, so the
// commands can call it after a failed creation.
void destroyValue(KtIAllocPool* pool, KtValue* value) {
  if (value == nullptr) return;
  value->~KtValue();
  // tear-down: the memory goes back and nothing is left to report to
  (void)pool->deallocate(value);
}
} // namespace

// destructor: nobody is left to hear the code
KtPropertiesModule::~KtPropertiesModule() { (void)shutdown(); }

KtErrorCode KtPropertiesModule::resolveModules(KtModuleSystem* system) {
  KtModule* module = system->findModule("Application");
  // The type is checked as well as the name, since the static_cast below would accept any module
  // registered as "Application".
  if (module == nullptr || !KtObjectTypeInfo::isA(module->getType(), &KtApplicationModule::s_typeInfo))
    return KT_FAIL(KtErr::kInvalid, "Properties: no \"Application\" module");
  m_application = static_cast<KtApplicationModule*>(module);
  return 0;
}

KtErrorCode KtPropertiesModule::initialise() {
  // A missing application or map manager falls through as null, so all three cases end in the one
  // error below.
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtIAllocPool* pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_PROPERTIES") : nullptr;
  KT_FAIL_IF(pool == nullptr, KtErr::kMissingObject, "Properties: no pool VYR_PROPERTIES in map UPDATE");
  uint32_t queueSize = kDefaultQueueSize;
  KtLiveEditSettings liveEdit;
  // m_application needs no test here: a pool was found, and that is possible only through it.
  liveEdit.connection = m_application->getDnetConnection();
  KtConfigStore* config = m_application->getConfigStore();
  if (config != nullptr) {
    // a missing key leaves the default in place
    (void)config->getUnsigned("Properties.messageQueueSize", queueSize, kDefaultQueueSize);
    (void)config->getUnsigned("LiveEdit.maxMsgTypes", liveEdit.maxMsgTypes, liveEdit.maxMsgTypes);  // missing is fine
    (void)config->getUnsigned("LiveEdit.sendBufferSize", liveEdit.sendBufferSize, liveEdit.sendBufferSize);  // missing is fine
    (void)config->getUnsigned("LiveEdit.recvBufferSize", liveEdit.recvBufferSize, liveEdit.recvBufferSize);  // missing is fine
  }
  return initialiseWith(pool, queueSize, liveEdit);
}

// Takes the pool and settings as arguments, so it needs no application module. If a later step
// fails, the store stays in m_store until shutdown() deletes it.
KtErrorCode KtPropertiesModule::initialiseWith(KtIAllocPool* pool, uint32_t queueSize, const KtLiveEditSettings& liveEdit) {
  m_pool = pool;
  m_store = ktPoolNew<KtPropertyStore>(pool, pool);
  KT_FAIL_IF(m_store == nullptr, KtErr::kNoMemory, "Properties: no room for the store");
  auto* queue = ktPoolNew<KtPropertyThreadQueue>(pool, pool, queueSize);
  KT_FAIL_IF(queue == nullptr, KtErr::kNoMemory, "Properties: no room for the queue");
  // The constructor returns no code, so isValid tells whether the queue got its buffer. The store
  // does not have the queue yet, so it is deleted here.
  if (!queue->isValid()) {
    ktPoolDelete(pool, queue);
    return KT_FAIL(KtErr::kNoMemory, "Properties: no room for a queue of %u bytes", queueSize);
  }
  const KtErrorCode added = m_store->addThread(queue, KtPropertyStore::kUpdateThread);
  // m_queue only borrows the queue from the store. It is not set when the store refuses the queue,
  // and the update steps test for null.
  if (added == 0) m_queue = queue;
  KtDebugConsole& console = KtDebugConsole::instance();
  // The handlers are bound to this module object, and without a running console the registration
  // is left out.
  if (console.isInitialised()) {
    // the command is a debugging aid; the module works without it
    (void)console.registerCommand("set_property", "Set a property", "%^s<property> %s<type> %^s<value>",
                                  KtConsoleHandler::fromMember(this, &KtPropertiesModule::commandSetProperty),
                                  KtConsoleCompletion{});
    // the command is a debugging aid; the module works without it
    (void)console.registerCommand("get_property", "Get a property", "%^s<property> %s<type>",
                                  KtConsoleHandler::fromMember(this, &KtPropertiesModule::commandGetProperty),
                                  KtConsoleCompletion{});
  }
  if (added != 0) return added;
  // Live editing is given the store, so it starts last and shutdown() stops it first.
  return m_liveEdit.initialise(pool, liveEdit.connection, liveEdit.maxMsgTypes, liveEdit.sendBufferSize,
                               liveEdit.recvBufferSize, m_store);
}

KtErrorCode KtPropertiesModule::updateStep(const KtFrameTime&) {
  if (m_queue != nullptr) m_queue->flush();
  m_liveEdit.update();
  return 0;
}

// Returns 0 in every case: the results of both collections are dropped, and after shutdown() the
// null pointers turn the step into a no-op.
KtErrorCode KtPropertiesModule::synchronise() {
  if (m_queue != nullptr) m_queue->swap();
  if (m_store != nullptr) {
    (void)m_store->collectUnusedProperties();
    (void)m_store->collectUnusedCallbacks();
  }
  return 0;
}

// The order matters: live editing uses the store and must stop before the store is deleted. The
// destructor calls this again after an explicit shutdown, and the null m_store then prevents a
// second delete.
KtErrorCode KtPropertiesModule::shutdown() {
  m_liveEdit.shutdown();
  m_queue = nullptr;  // the store owns it
  if (m_store != nullptr) ktPoolDelete(m_pool, m_store);
  m_store = nullptr;
  return 0;
}

namespace {

// What both property commands read first: the path, the value type and a handle to the property.
struct PropertyCommand {
  // path and typeText point at argument text and are not copies, so the struct is meant to live
  // within one command call.
  const char* path = "";
  const char* typeText = "";
  const KtValueType* type = nullptr;
  KtPropertyHandle handle;
  int refusal = 0;  // the command's answer when open fails

  // True means that handle is held and the caller must release it. The two refusals answer
  // differently: an unknown type prints a message and leaves refusal at 0, while a property that
  // cannot be opened sets kInvalid.
  bool open(const KtConsoleArgs& args, KtPropertyStore* store, const char* verb) {
    KtDebugConsole& console = KtDebugConsole::instance();
    path = args.count() > 0 ? KtConsoleSignature::stringArg(args[0]) : "";
    typeText = args.count() > 1 ? KtConsoleSignature::stringArg(args[1]) : "";
    type = KtValueType::findByName(KtShortName(typeText));
    if (type == nullptr) {
      console.print("Unrecognised type \"%s\"\n", typeText);
      return false;
    }
    // The store is tested first because shutdown() sets it to null.
    if (store == nullptr || store->getHandleByPath(handle, path, KtPropertyHandle::kWrite) != 0) {
      console.print("Could not %s property %s\n", verb, path);
      refusal = KtErr::kInvalid;
      return false;
    }
    return true;
  }
};

} // namespace

// Once open has succeeded there is no early return, so each outcome passes the clean-up of value
// and handle at the end.
int KtPropertiesModule::commandSetProperty(const KtConsoleArgs& args, const char*) {
  PropertyCommand command;
  if (!command.open(args, m_store, "set")) return command.refusal;
  KtDebugConsole& console = KtDebugConsole::instance();
  // A missing third argument becomes an empty text, and fromText decides whether the type accepts
  // it.
  const char* valueText = args.count() > 2 ? KtConsoleSignature::stringArg(args[2]) : "";
  KtValue* value = command.type->createValue(m_pool);
  int result = 0;
  // Each branch is tried only when the ones before it passed: fromText never sees a null value,
  // and the store receives only a value that was converted.
  if (value == nullptr) {
    console.print("Could not set property %s\n", command.path);
    result = KtErr::kNoMemory;
  } else if (KtErrorCode code = value->fromText(valueText)) {
    console.print("Failed to convert \"%s\" to %s\n", valueText, command.typeText);
    result = code;
  } else if (KtErrorCode code = m_store->setPropertyValue(command.handle, *value)) {
    console.print("Could not set property %s\n", command.path);
    result = code;
  }
  destroyValue(m_pool, value);
  (void)m_store->releaseHandle(command.handle);  // the handle was valid: release cannot fail here
  return result;
}

int KtPropertiesModule::commandGetProperty(const KtConsoleArgs& args, const char*) {
  PropertyCommand command;
  if (!command.open(args, m_store, "get")) return command.refusal;
  KtDebugConsole& console = KtDebugConsole::instance();
  KtValue* value = command.type->createValue(m_pool);
  int result = 0;
  char text[512];
  // The chain stops at the first failure, so text is printed only after toText has succeeded, and
  // result keeps the code of the step that failed.
  if (value == nullptr || (result = m_store->getPropertyValue(command.handle, *value)) != 0 ||
      (result = value->toText(text, sizeof(text))) != 0) {
    console.print("Could not get property %s\n", command.path);
    // result can still be 0 here only when value is null, since the other two tests enter this
    // branch with a nonzero code; the failed creation thus gets its own code.
    if (result == 0) result = KtErr::kNoMemory;
  } else {
    console.print("%s = %s\n", command.path, text);
  }
  destroyValue(m_pool, value);
  (void)m_store->releaseHandle(command.handle);  // the handle was valid: release cannot fail here
  return result;
}
