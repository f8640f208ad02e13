// The rich-presence system over its presence stack, and its console command.
#include "framework/online/rich_presence_system.h"

#include "framework/game_module.h"

#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "online/kt_presence_stack.h"

// Keeps the current presence as the single value on a pool-allocated stack, which exists between
// initialise and shutdown. Every change, from start-up or the console, passes through setPresence,
// which replaces the top value; update drives the stack each time it is called.
KtObjectTypeInfo game::RichPresenceSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_RichPresenceSystem = KtObjectTypeInfo::registerType(
    &game::RichPresenceSystem::s_typeInfo, "RichPresence", "game::RichPresenceSystem", &GameSubsystem::s_typeInfo);

namespace game {

// Inside a destructor the call runs this class's own shutdown; after an earlier shutdown it finds
// no stack and does nothing.
RichPresenceSystem::~RichPresenceSystem() { (void)shutdown(); }

KtErrorCode RichPresenceSystem::initialise() {
  // A missing owner, application or memory map falls through as null, so all three end in the one
  // pool failure below.
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  m_pool = maps != nullptr ? maps->findPool("APPLICATION", "VYR_NETWORK_GAME") : nullptr;
  KT_FAIL_IF(m_pool == nullptr, KtErr::kFailed, "RichPresence: no pool VYR_NETWORK_GAME in APPLICATION");
  m_stack = ktPoolNew<KtPresenceStack>(m_pool, m_pool);
  KT_FAIL_IF(m_stack == nullptr, KtErr::kNoMemory, "RichPresence: no room for the presence stack");
  // Has to follow the creation of the stack, because setPresence does nothing without one.
  setPresence(0);
  enabled = 1;
  KtDebugConsole& console = KtDebugConsole::instance();
  // The flag outlives shutdown, so initialising again does not register the command twice. A
  // refused command is only logged and start-up goes on.
  if (!m_commandRegistered && console.isInitialised()) {
    const KtErrorCode code = console.registerCommand("rpset", "sets rich presence", "%d<Rich presence enum member>",
                                                     KtConsoleHandler::fromMember(this, &RichPresenceSystem::onSetCommand),
                                                     KtConsoleCompletion{});
    if (code != 0) KtLog::outputArgs("GAME", "RichPresence: no \"rpset\" command (%s)\n", KtError::name(code));
    m_commandRegistered = code == 0;
  }
  return GameSubsystem::initialise();
}

KtErrorCode RichPresenceSystem::update(float dt) {
  if (m_stack != nullptr) m_stack->update(dt);
  return GameSubsystem::update(dt);
}

KtErrorCode RichPresenceSystem::shutdown() {
  if (m_stack != nullptr) ktPoolDelete(m_pool, m_stack);
  m_stack = nullptr;
  return 0;
}

void RichPresenceSystem::setPresence(uint32_t value) {
  if (m_stack == nullptr || value >= kValueCount) return;
  (void)m_stack->pop();  // 2 on the first value: nothing to replace
  (void)m_stack->push(value);  // one was just taken off: the room is there
}

int32_t RichPresenceSystem::getPresence() const { return m_stack != nullptr ? m_stack->getCurrent() : -1; }

int RichPresenceSystem::onSetCommand(const KtVector<KtValue*>& args, const char*) {
  if (args.count() != 1 || args[0] == nullptr) return KtError::setLast(KtErr::kFailed);
  const int32_t value = KtConsoleSignature::intArg(args[0]);
  // a negative value reads as one far above 11: ignored
  setPresence(static_cast<uint32_t>(value));
  // The presence is read back, so a refused value shows: asking for -1 while it is 3 logs -1 asked
  // and 3 in force.
  KtLog::outputArgs("GAME", "rpset: %d asked, the presence is %d\n", value, getPresence());
  return 0;
}

} // namespace game
