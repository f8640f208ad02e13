// The input module: set-up from configuration, the frame's input, players and their objects,
// the console commands and the saved "inpt" section.
#include "logic/input/kt_input_system_module.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/sync/kt_waitable.h"
#include "base/module/kt_find_module.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_module_system.h"
#include "base/value/kt_value.h"
#include "base/value/kt_value_type.h"
#include "base/xml/kt_xml_reader.h"
#include "logic/input/kt_action_map_asset.h"
#include "logic/events/kt_event_module.h"
#include "logic/input/kt_input_component.h"
#include "logic/input/kt_input_event_nodes.h"
#include "logic/input/kt_input_device_pad_ios.h"
#include "logic/input/kt_input_device_touch_ios.h"
#include "logic/input/kt_input_player.h"
#include "logic/input/kt_input_script_bindings.h"
#include "logic/input/kt_input_system.h"
#include "logic/script/kt_script_system_module.h"
#include "platform/host/kt_touch_replay.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_writer.h"
#include "storage/asset/kt_dst_asset_type_registry.h"
#include "storage/manager/kt_storage_manager.h"
#include "storage/manager/kt_storage_system.h"
#include "world/kt_game_object_builder_module.h"
#include "world/kt_game_object_definitions.h"

KT_DEFINE_TYPE(KtInputSystemModule, "InputModule", &KtInputModuleBase::s_typeInfo);
KT_DEFINE_MODULE_FACTORY(KtInputSystemModule);

namespace {
constexpr uint32_t kInpt = ktArchiveTag("inpt");
constexpr uint32_t kXmlWorkSize = 4096;

// The name has to be one that findByName knows, because its result is dereferenced without a
// check. The archive code below uses only "uint32" and "worldobjectid".
const KtValueType& kind(const char* name) { return *KtValueType::findByName(KtShortName(name)); }

// A missing store and a failed read both give the fallback. The value is put back after an error,
// so whatever getBool may have written on its way to failing is not used.
bool configBool(KtConfigStore* config, const char* key, bool fallback) {
  bool value = fallback;
  if (config != nullptr && config->getBool(key, value, fallback) != 0) value = fallback;
  return value;
}

// Bytes the stream still holds, or UINT64_MAX when it cannot tell.
uint64_t remaining(KtStream* stream) {
  // A size of 0 counts as unknown, and so does a position past the end, which would otherwise wrap
  // in the unsigned subtraction. With size 100 and position 40 the answer is 60; with size 0 it is
  // UINT64_MAX.
  const uint64_t size = stream != nullptr ? stream->getSize() : 0, at = stream != nullptr ? stream->tell() : 0;
  return size >= at && size != 0 ? size - at : UINT64_MAX;
}

// Takes the pointer by reference so that the field itself becomes null. release() depends on this:
// when it runs a second time, it skips what the first run has already freed.
template <class T>
void freeObject(KtIAllocPool* pool, T*& object) {
  if (object != nullptr) ktPoolDelete(pool, object);
  object = nullptr;
}
} // namespace

// Which component an assignment means: by instance name or by world-object id.
struct KtInputSystemModule::Match {
  const char* name = nullptr;
  const KtWorldObjectId* id = nullptr;
  bool matches(const KtInputComponent& component) const {
    return id != nullptr ? component.getWorldObjectId() == *id
                         : name != nullptr && KtString::compare(component.getInstanceName(), name) == 0;
  }
  const char* describe() const { return id != nullptr ? "the given id" : (name != nullptr ? name : "(none)"); }
};

// destructor: nobody is left to hear the code
KtInputSystemModule::~KtInputSystemModule() { (void)release(); }

// Only "Application" is required. The script system and the builder may stay null, and
// initialise() then leaves their part of the set-up empty. The event system is kept without a
// check of its type, because registerEventNodes() makes that check before using it.
KtErrorCode KtInputSystemModule::resolveModules(KtModuleSystem* system) {
  m_application = ktFindModule<KtApplicationModule>(system, "Application");
  KT_FAIL_IF(m_application == nullptr, KtErr::kInvalid, "InputModule: no \"Application\" module");
  m_scriptSystem = ktFindModule<KtScriptSystemModule>(system, "ScriptSystem");
  m_builder = ktFindModule<KtGameObjectBuilderModule>(system, "GameObjectBuilder");
  m_eventSystem = system->findModule("EventSystem");
  return 0;
}

// Turns the modules found by resolveModules() into one setup record and leaves the real work to
// initialiseWith(). Each lookup tolerates a null before it, so absent parts arrive there as null;
// of these only the pool is refused outright.
KtErrorCode KtInputSystemModule::initialise() {
  KtMemoryMapManager* maps = m_application != nullptr ? m_application->getMemoryMapManager() : nullptr;
  KtInputModuleSetup setup;
  setup.pool = maps != nullptr ? maps->findPool("UPDATE", "VYR_INPUT_SYSTEM") : nullptr;
  setup.config = m_application != nullptr ? m_application->getConfigStore() : nullptr;
  auto* storage = m_application != nullptr ? static_cast<KtStorageSystem*>(m_application->getStorageSystem()) : nullptr;
  m_storage = storage != nullptr ? storage->getStorageManager() : nullptr;
  // Without storage the reader stays empty and loadDefaultMaps() answers kNotFound. As the touch
  // library is on by default and needs its map, the whole set-up then fails unless the
  // configuration turns touch off.
  if (m_storage != nullptr) setup.reader = KtInputFileReader::fromMember(this, &KtInputSystemModule::readWithStorage);
  setup.registry = storage != nullptr ? storage->getAssetTypeRegistry() : nullptr;
  setup.scripts = m_scriptSystem != nullptr ? m_scriptSystem->getScriptContext() : nullptr;
  setup.definitions = m_builder != nullptr ? m_builder->getDefinitions() : nullptr;
  return initialiseWith(setup);
}

// Makes a blocking read out of an asynchronous request, with a limit on the wait. On success the
// caller owns the data and must free it to the same pool; on every failure data is null and size
// is 0.
KtErrorCode KtInputSystemModule::readWithStorage(const char* path, KtIAllocPool* pool, void*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  KT_FAIL_IF(m_lateReadCount == 2, KtErr::kBusy, "InputModule: two reads are still late; %s not read", path);
  // The count of late reads is also the index of the first free slot. With one read late, slot 0
  // still belongs to it and this read uses slot 1; only a timeout moves the count on, so reads
  // that finish keep reusing the same slot.
  MapRead& read = m_lateReads[m_lateReadCount];
  read.pool = pool;
  // The request is given the address of the slot's buffer record, so the slot must stay in place
  // and untouched until the request has ended. That is why a read that times out keeps its slot
  // and is not reset.
  m_storage->readFile(read.request, path, pool, &read.buffer, 0, 0, 2, 0, 16);
  KT_FAIL_IF(!read.request, KtErr::kNoMemory, "InputModule: no request to read %s", path);
  if (read.request->wait(kMapReadWaitMs) != 0) {
    ++m_lateReadCount;  // kept for shutdown
    return KT_FAIL(KtErr::kPending, "InputModule: reading %s timed out", path);
  }
  const KtErrorCode code = read.request->getStatus();
  if (code == 0) {
    data = read.buffer.data;
    size = static_cast<uint32_t>(read.request->getBytes());
  } else if (read.buffer.data != nullptr) {
    // A read that ended with an error may still have had its buffer allocated, and the caller is
    // never told of it, so it is freed here.
    ktPoolFree(pool, read.buffer.data);
  }
  // Clears the slot for the next read. The buffer's address and size have been copied out by now,
  // and on success the memory itself already belongs to the caller.
  read = MapRead{};
  return code;
}

// An error from here means that the file could not be read. Faults inside the XML are not
// reported, so a return of 0 does not prove that every map in the file was loaded.
KtErrorCode KtInputSystemModule::loadDefaultMaps(const KtInputFileReader& reader, const char* path) {
  KT_FAIL_IF(reader.isEmpty(), KtErr::kNotFound, "InputModule: no storage to read %s", path);
  void* data = nullptr;
  uint32_t size = 0;
  if (KtErrorCode code = reader(path, m_pool, data, size)) return KT_FAIL(code, "InputModule: %s not read", path);
  {
    // The inner block ends the life of the stream and the XML reader before the bytes they read
    // from are freed.
    KtMemoryReadStream stream(data, size);
    KtXmlReader xml(&stream, m_pool, kXmlWorkSize);
    (void)m_input->loadActionMaps(xml);  // a map file's own faults leave the maps read before them
  }
  if (data != nullptr) ktPoolFree(m_pool, data);
  return 0;
}

// The pad is off by default and its failures are passed over, while touch is on by default and
// must both start and find its map. With no configuration store, configBool() returns the
// fallbacks and only touch is loaded.
KtErrorCode KtInputSystemModule::loadLibraries(const KtInputModuleSetup& setup) {
  if (configBool(setup.config, "InputLibs.pad_ios", false)) {
    // the pad is an extra: the module runs without it
    auto* pad = ktPoolNew<KtInputDevicePadIOS>(m_pool, m_pool);
    if (pad != nullptr) (void)m_input->getDevices().addLibrary(pad);
    (void)loadDefaultMaps(setup.reader, kPadMapFile);
  }
  if (!configBool(setup.config, "InputLibs.touch", true)) return 0;
  auto* touch = ktPoolNew<KtInputDeviceTouchIOS>(m_pool, m_pool);
  KT_FAIL_IF(touch == nullptr || m_input->getDevices().addLibrary(touch) != 0, KtErr::kNotSetUp,
             "InputModule: the touch library did not start");
  KT_FAIL_IF(loadDefaultMaps(setup.reader, kTouchMapFile) != 0, KtErr::kNotSetUp, "InputModule: no touch map");
  return 0;
}

// The factory is made even when there is no registry. m_registry is set only once registration has
// succeeded, so release() unregisters exactly what was registered.
KtErrorCode KtInputSystemModule::registerAssetType(KtDSTAssetTypeRegistry* registry) {
  m_assetFactory = ktPoolNew<KtActionMapAssetFactory>(m_pool, m_pool, m_pool, m_input);
  KT_FAIL_IF(m_assetFactory == nullptr, KtErr::kNoMemory, "InputModule: no room for the \"ACTM\" factory");
  if (registry == nullptr) return 0;
  if (KtErrorCode code = registry->registerAssetType(m_assetFactory, KtActionMapAssetFactory::kTypeCode))
    return KT_FAIL(code, "InputModule: \"ACTM\" not registered");
  m_registry = registry;
  return 0;
}

// The caller checks that definitions is not null. As with the asset type, m_definitions is stored
// only after success and tells release() that there is something to unregister.
KtErrorCode KtInputSystemModule::registerComponentType(KtGameObjectDefinitions* definitions) {
  m_componentFactory = ktPoolNew<KtInputComponentFactory>(m_pool, this);
  KT_FAIL_IF(m_componentFactory == nullptr, KtErr::kNoMemory, "InputModule: no room for the \"Input\" factory");
  if (KtErrorCode code = definitions->registerComponentFactory(m_componentFactory, m_pool))
    return KT_FAIL(code, "InputModule: the \"Input\" factory was not registered");
  m_definitions = definitions;
  return 0;
}

// Player indices run from 0, so a count of 2 gives players 0 and 1. When one fails, those already
// in m_players stay there, and release(), called by initialiseWith(), shuts them down and deletes
// them.
KtErrorCode KtInputSystemModule::createPlayers(uint32_t count) {
  m_players = ktPoolNew<KtVector<KtInputPlayer*>>(m_pool, m_pool);
  KT_FAIL_IF(m_players == nullptr || m_players->setCapacity(0, KtVector<KtInputPlayer*>::kUnbounded) != 0,
             KtErr::kNoMemory, "InputModule: no room for the players");
  for (uint32_t i = 0; i < count; ++i) {
    auto* player = ktPoolNew<KtInputPlayer>(m_pool, static_cast<int32_t>(i), m_input);
    KT_FAIL_IF(player == nullptr, KtErr::kNoMemory, "InputModule: no room for player %u", i);
    // The first failure ends the loop: a player made past it would hold an input id nobody frees.
    KtErrorCode code = player->initialise();
    if (code == 0) {
      code = m_players->append(player);
      if (code != 0) (void)player->shutdown();  // its id goes back; the append's code is the one to report
    }
    if (code != 0) {
      ktPoolDelete(m_pool, player);
      return KT_FAIL(code, "InputModule: player %u not made", i);
    }
  }
  return 0;
}

// Runs the set-up as a chain in which each step is entered only while code is 0, so the first
// error skips the rest and falls through to the clean-up at the end. The order matters: later
// steps are handed the input system, the key list and the players made by earlier ones.
KtErrorCode KtInputSystemModule::initialiseWith(const KtInputModuleSetup& setup) {
  KT_FAIL_IF(setup.pool == nullptr, KtErr::kNoMemory, "InputModule: no pool \"VYR_INPUT_SYSTEM\" in \"UPDATE\"");
  m_pool = setup.pool;
  m_input = ktPoolNew<KtInputSystem>(m_pool, m_pool);
  // A constructor cannot return an error, so the input system keeps its own result and it is asked
  // for here. A failure in it is handled like any other step's.
  KtErrorCode code = m_input == nullptr ? KT_FAIL(KtErr::kNoMemory, "InputModule: no room for the input system")
                                        : m_input->getConstructResult();
  if (code == 0) code = loadLibraries(setup);
  if (code == 0) {
    (void)m_input->refreshPlayer(KtInputSystem::kDefaultPlayer);  // the default context always exists
    code = registerAssetType(setup.registry);
  }
  if (code == 0) {
    m_actionIds = ktPoolNew<KtActionIdFactory>(m_pool);
    if (m_actionIds == nullptr) code = KT_FAIL(KtErr::kNoMemory, "InputModule: no room for the action ids");
    else m_actionIds->allocator = m_pool;
  }
  if (code == 0 && setup.scripts != nullptr) {
    code = KtInputScriptBindings::install(setup.scripts, this);
    // Stored only after install() succeeds, so release() does not uninstall bindings that were
    // never put in.
    if (code == 0) m_scripts = setup.scripts;
  }
  if (code == 0 && setup.definitions != nullptr) code = registerComponentType(setup.definitions);
  if (code == 0) {
    // The key list has to exist before the listener is added and before collectKeys() is called,
    // since both work on it. release() frees it only after the input system.
    m_keys = ktPoolNew<KtVector<uint32_t>>(m_pool, m_pool);
    if (m_keys == nullptr || m_keys->setCapacity(0, KtVector<uint32_t>::kUnbounded) != 0)
      code = KT_FAIL(KtErr::kNoMemory, "InputModule: no room for the key list");
  }
  if (code == 0) {
    // An answer of 1 is taken as the listener having been added. m_listening remembers this so
    // that release() removes the listener only if it is there.
    m_listening = m_input->addAssignmentListener(KtInputSystem::AssignmentListener::fromMember(this, &KtInputSystemModule::onAssignment)) == 1;
    m_input->collectKeys(*m_keys);
    uint32_t players = 2;
    if (setup.config != nullptr) (void)setup.config->getUnsigned("Input.maxPlayers", players, 2);  // refused text: 2
    code = createPlayers(players);
  }
  if (code == 0) {
    KtDebugConsole& console = KtDebugConsole::instance();
    if (console.isInitialised()) {
      // debugging aids: the module works without them
      (void)console.registerCommand("assign_input", "Assigns player input",
                                    "%d<Player ID> %^s<instanceName> %^s<presetName> %d<deviceId>",
                                    KtConsoleHandler::fromMember(this, &KtInputSystemModule::assignInputCommand),
                                    KtConsoleCompletion{});
      (void)console.registerCommand("unassign_input", "Unassigns player input", "%d<Player ID> %^s<instanceName>",
                                    KtConsoleHandler::fromMember(this, &KtInputSystemModule::unAssignInputCommand),
                                    KtConsoleCompletion{});
    }
    m_components = ktPoolNew<KtVector<KtInputComponent*>>(m_pool, m_pool);
    if (m_components == nullptr || m_components->setCapacity(0, KtVector<KtInputComponent*>::kUnbounded) != 0)
      code = KT_FAIL(KtErr::kNoMemory, "InputModule: no room for the component list");
  }
  if (code == 0 && configBool(setup.config, "Input.useDefaultDeviceAssignment", true)) {
    // Comes last because it is built with the input system and the finished player list. release()
    // therefore frees it before either of them.
    m_defaultAssignment = ktPoolNew<KtInputDefaultAssignment>(m_pool, m_pool, m_input, m_players);
    code = m_defaultAssignment == nullptr ? KT_FAIL(KtErr::kNoMemory, "InputModule: no room for the default assignment")
                                          : m_defaultAssignment->initialise();
  }
  if (code != 0) {
    (void)release();
    // The clean-up can raise errors of its own, so the failure that stopped the set-up is put back
    // as the last error and returned.
    return KtError::setLast(code);
  }
  return 0;
}

// Undoes the set-up from any point, including one that stopped halfway, because each part is
// tested before it is taken down. m_pool marks whether there is anything to do: it is cleared at
// the very end, so after a full release a further call returns 0 at once. Users go before what
// they use. The result is the first error met.
KtErrorCode KtInputSystemModule::release() {
  if (m_pool == nullptr) return 0;
  KtErrorCode result = 0;
  if (m_nodes != nullptr) {
    // the event system may have shut down first, taking its registry with it
    auto* events = static_cast<KtEventModule*>(m_eventSystem);
    // m_nodes is set only after registerEventNodes() has checked the event system's type, and that
    // check is what the cast above relies on.
    if (events == nullptr || events->getNodeRegistry() != m_nodes->getRegistry()) m_nodes->detach();
    ktPoolDelete(m_pool, m_nodes);
    m_nodes = nullptr;
  }
  m_nodesTried = false;
  if (m_scripts != nullptr) KtInputScriptBindings::uninstall(m_scripts, this);
  m_scripts = nullptr;
  freeObject(m_pool, m_actionIds);
  freeObject(m_pool, m_defaultAssignment);  // its destructor removes its listeners
  if (m_components != nullptr)
    // components outlive the module's players: they read 0 from here on
    for (KtInputComponent* component : *m_components) component->setPlayer(nullptr);
  freeObject(m_pool, m_components);
  if (m_componentFactory != nullptr && m_definitions != nullptr)
    (void)m_definitions->unregisterComponentFactory(m_componentFactory);  // absent: nothing
  freeObject(m_pool, m_componentFactory);
  m_definitions = nullptr;
  if (m_players != nullptr)
    while (!m_players->isEmpty()) {
      KtInputPlayer* player = (*m_players)[0];
      // The player leaves the list before it is shut down and deleted, so m_players never holds a
      // pointer to a deleted player. An error from shutdown() is remembered but does not stop the
      // remaining players from being freed.
      m_players->remove(0);
      if (KtErrorCode code = player->shutdown(); code != 0 && result == 0) result = code;
      ktPoolDelete(m_pool, player);
    }
  freeObject(m_pool, m_players);
  if (m_input != nullptr && m_listening)
    (void)m_input->removeAssignmentListener(KtInputSystem::AssignmentListener::fromMember(this, &KtInputSystemModule::onAssignment));
  m_listening = false;
  if (m_assetFactory != nullptr && m_registry != nullptr) {
    // When this fails, the function returns with m_pool, the factory and the input system still
    // set. A later call skips the parts that are already null and tries the unregistering again.
    if (KtErrorCode code = m_registry->unregisterAssetType(m_assetFactory)) {
      // the registry still points at the factory: it and the system it reads into stay
      return result != 0 ? result : KT_FAIL(code, "InputModule: \"ACTM\" not unregistered");
    }
  }
  m_registry = nullptr;
  freeObject(m_pool, m_assetFactory);
  // The input system goes after the players, the default assignment and the asset factory, because
  // all of them were constructed with a pointer to it.
  freeObject(m_pool, m_input);
  freeObject(m_pool, m_keys);
  for (uint32_t i = 0; i < m_lateReadCount; ++i) {
    // A late request may still write into this slot and its pool memory, so it has to end before
    // the buffer is freed and the pool forgotten. The wait has no limit, which means that shutdown
    // lasts as long as the slowest of these reads.
    MapRead& read = m_lateReads[i];
    (void)read.request->wait(KtWaitable::kForever);  // its result no longer matters, only its buffer
    if (read.buffer.data != nullptr) ktPoolFree(read.pool, read.buffer.data);
    read = MapRead{};
  }
  m_lateReadCount = 0;
  m_pool = nullptr;
  return result;
}

KtErrorCode KtInputSystemModule::shutdown() { return release(); }

void KtInputSystemModule::registerEventNodes() {
  // Set before anything can fail, so the attempt is made once and not repeated every frame.
  // release() clears it, which allows another try after a new set-up.
  m_nodesTried = true;
  const KtObjectTypeInfo* eventType = &KtEventModule::s_typeInfo;
  if (m_eventSystem == nullptr || !KtObjectTypeInfo::isA(m_eventSystem->getType(), eventType)) return;
  KtEventNodeRegistry* registry = static_cast<KtEventModule*>(m_eventSystem)->getNodeRegistry();
  if (registry == nullptr) return;
  m_nodes = ktPoolNew<KtInputEventNodes>(m_pool, m_pool, this);
  if (m_nodes == nullptr || m_nodes->registerFactories(*registry, m_pool) != 0) {
    // graphs naming the input nodes stay unbuilt; input itself goes on
    KtLog::output("InputModule: input event nodes not registered\n");
    if (m_nodes != nullptr) ktPoolDelete(m_pool, m_nodes);
    m_nodes = nullptr;
  }
}

// The order carries the data: the libraries are updated first, then the actions, then the console
// gets the frame's keys, and the trace comes last so that it shows this frame's values. Before
// set-up and after release m_input is null and the call does nothing.
KtErrorCode KtInputSystemModule::update(const KtFrameTime& time) {
  if (m_input == nullptr) return 0;
  // the event system starts after this module: its registry is there by the first frame
  if (!m_nodesTried) registerEventNodes();
  (void)m_input->updateLibraries(time.realDelta);  // a failing library keeps its last values
  (void)m_input->updateActions();                  // as above
  KtDebugConsole::instance().handleTypedCharacters(static_cast<float>(time.realDelta), m_input, m_keys);
  // Emptied only after the console has been handed the list. Clearing it earlier would give the
  // console nothing, and not clearing it would offer the same keys again next frame.
  m_keys->clear();
  ++m_frame;
  if (KtTouchReplay::active() != nullptr && KtLog::frameTraces()) logPlayerActions();
  return 0;
}

// Builds one line for the first player in the list, for example "frame 12: player 0: jump 1.000,
// move 0.250". The first action is introduced by a colon and the later ones by commas.
void KtInputSystemModule::logPlayerActions() {
  KtInputPlayer* player = getInputAssignment(0);
  KtInputActionMap* context = player != nullptr ? m_input->getContext(player->getInputId()) : nullptr;
  char line[1024];
  int at = KtString::format(line, sizeof(line), "frame %llu: player 0", static_cast<unsigned long long>(m_frame));
  if (context == nullptr) {
    KtLog::outputArgs("INPUT", "%s: none\n", line);
    return;
  }
  // The test on at ends the loop when the formatter reports an error or a length that reaches the
  // buffer's 1024 bytes. Without it, the write position and the remaining size would leave the
  // buffer.
  for (uint32_t i = 0; i < context->getActionCount() && at > 0 && size_t(at) < sizeof(line); ++i) {
    const KtInputAction* action = context->getAction(i);
    at += KtString::format(line + at, sizeof(line) - size_t(at), "%s %s %.3f", i == 0 ? ":" : ",",
                           action->getName().c_str(), static_cast<double>(action->getValue()));
  }
  KtLog::outputArgs("INPUT", "%s\n", line);
}

// Adds the keys of a library that is assigned after set-up. Only the default player's context
// counts, and a notice with assigned equal to 0 is ignored. The null test covers calls that come
// while no key list exists.
void KtInputSystemModule::onAssignment(int32_t assigned, uint32_t context, const KtInputControlId& set) {
  if (assigned == 0 || context != KtInputSystem::kDefaultPlayer || m_keys == nullptr) return;
  if (KtInputLibrary* library = m_input->findLibrary(set.library)) library->collectKeys(*m_keys);
}

// Here n is a position in the list, whereas findPlayer() compares the player's own index. The two
// agree as long as the list is as createPlayers() built it.
KtInputPlayer* KtInputSystemModule::getInputAssignment(uint32_t n) const {
  return m_players != nullptr && n < m_players->count() ? (*m_players)[n] : nullptr;
}

KtInputPlayer* KtInputSystemModule::findPlayer(int32_t index) const {
  if (m_players != nullptr)
    for (KtInputPlayer* player : *m_players)
      if (player->getPlayerIndex() == index) return player;
  return nullptr;
}

// A null holder accepts a component whoever has it. If several components match, the one
// registered first is returned.
KtInputComponent* KtInputSystemModule::findComponent(const Match& match, const KtInputPlayer* holder) const {
  if (m_components != nullptr)
    for (KtInputComponent* component : *m_components)
      if (match.matches(*component) && (holder == nullptr || component->getPlayer() == holder)) return component;
  return nullptr;
}

// Shared by the assignments by name and by id. The component is linked to the player before the
// preset is looked at, so that link stands even when a later step returns an error.
KtErrorCode KtInputSystemModule::assign(int32_t index, const Match& match, const char* preset, int32_t device, bool always) {
  KtInputPlayer* player = findPlayer(index);
  KtInputComponent* component = player != nullptr ? findComponent(match, nullptr) : nullptr;
  KT_FAIL_IF(player == nullptr, KtErr::kNotFound, "InputModule: no player %d", index);
  KT_FAIL_IF(component == nullptr, KtErr::kNotFound, "InputModule: no input component for %s", match.describe());
  component->setPlayer(player);
  // No preset, or an empty one, means that only the link is wanted; the player's map and controls
  // stay as they are.
  if (preset == nullptr || preset[0] == 0) return 0;
  KtInputControlId set;
  // The control set is resolved before the map is changed, so an unknown preset leaves the
  // player's present map alone.
  if (KtErrorCode code = m_input->resolveControlSet(preset, set))
    return KT_FAIL(code, "InputModule: no control set for the map %s", preset);
  // The map first: setting a map unbinds the context's controls, so a set bound before it
  // would leave the player's actions reading 0.
  if (KtErrorCode code = player->setActionMap(preset)) return KT_FAIL(code, "InputModule: map %s not set", preset);
  // By name, device 0 means that no device is bound: the map is set and the function returns. By
  // id, always is true, so 0 is a real index and the control set with index 0 is bound. Device 2
  // is bound in both cases.
  if (always || device != 0) {
    set.index = device;
    if (KtErrorCode code = player->assignControlSet(set)) {
      (void)player->clearControlSet();
      return KT_FAIL(code, "InputModule: device %d of %s not given to player %d", device, preset, index);
    }
  }
  return 0;
}

// Searches only among the components this player holds, so one held by another player is reported
// as not found. The player keeps its action map and control set; only the component's link is cut.
KtErrorCode KtInputSystemModule::unAssign(int32_t index, const Match& match) {
  KtInputPlayer* player = findPlayer(index);
  KT_FAIL_IF(player == nullptr, KtErr::kNotFound, "InputModule: no player %d", index);
  KtInputComponent* component = findComponent(match, player);
  KT_FAIL_IF(component == nullptr, KtErr::kNotFound, "InputModule: player %d has no component of %s", index,
             match.describe());
  component->setPlayer(nullptr);
  return 0;
}

KtErrorCode KtInputSystemModule::assignInput(int32_t player, const char* instance, const char* preset, int32_t device) {
  Match match;
  match.name = instance;
  return assign(player, match, preset, device, false);
}

KtErrorCode KtInputSystemModule::assignInputById(int32_t player, const KtWorldObjectId& id, const char* preset, int32_t device) {
  Match match;
  match.id = &id;
  return assign(player, match, preset, device, true);
}

KtErrorCode KtInputSystemModule::unAssignInput(int32_t player, const char* instance) {
  Match match;
  match.name = instance;
  return unAssign(player, match);
}

KtErrorCode KtInputSystemModule::unAssignInputById(int32_t player, const KtWorldObjectId& id) {
  Match match;
  match.id = &id;
  return unAssign(player, match);
}

// The type test is what allows registerComponent() to cast down to KtInputComponent. The list
// exists only between set-up and release, so calls outside that time are refused here.
KtErrorCode KtInputSystemModule::checkComponent(const KtGameComponent* component) const {
  KT_FAIL_IF(m_components == nullptr, KtErr::kNoMemory, "InputModule: no component list");
  KT_FAIL_IF(component == nullptr || !KtObjectTypeInfo::isA(component->getType(), &KtInputComponent::s_typeInfo),
             KtErr::kInvalid, "InputModule: not an input component");
  return 0;
}

// The list is not searched first, so a component registered twice has two entries and needs two
// calls to unregisterComponent(), which removes one at a time.
KtErrorCode KtInputSystemModule::registerComponent(KtGameComponent* component) {
  if (KtErrorCode code = checkComponent(component)) return code;
  return m_components->append(static_cast<KtInputComponent*>(component));
}

KtErrorCode KtInputSystemModule::unregisterComponent(KtGameComponent* component) {
  if (KtErrorCode code = checkComponent(component)) return code;
  for (uint32_t i = 0; i < m_components->count(); ++i)
    if ((*m_components)[i] == component) {
      m_components->remove(i);
      return 0;
    }
  return KtError::setLast(KtErr::kNotFound);
}

int KtInputSystemModule::assignInputCommand(const KtVector<KtValue*>& args, const char*) {
  // The arguments are taken by position in the order of the registered signature: player,
  // instance, preset, device. The count is tested before any of them is read.
  if (args.count() < 4) return KtError::setLast(KtErr::kFailed);
  KtDebugConsole& console = KtDebugConsole::instance();
  const int32_t player = KtConsoleSignature::intArg(args[0]);
  const char* instance = KtConsoleSignature::stringArg(args[1]);
  console.print("Assigning input %d to %s\n", player, instance);
  const KtErrorCode code =
      assignInput(player, instance, KtConsoleSignature::stringArg(args[2]), KtConsoleSignature::intArg(args[3]));
  console.print(code != 0 ? "Failed\n" : "Succeeded\n");
  return code;
}

int KtInputSystemModule::unAssignInputCommand(const KtVector<KtValue*>& args, const char*) {
  if (args.count() < 2) return KtError::setLast(KtErr::kFailed);
  KtDebugConsole& console = KtDebugConsole::instance();
  const int32_t player = KtConsoleSignature::intArg(args[0]);
  const char* instance = KtConsoleSignature::stringArg(args[1]);
  console.print("UnAssigning input %d from %s\n", player, instance);
  const KtErrorCode code = unAssignInput(player, instance);
  console.print(code != 0 ? "Failed\n" : "Succeeded\n");
  return code;
}

// Writes a count and then an id and player index for each component that has a player. With three
// components of which two are assigned, the section holds 2 followed by two pairs. Presets and
// devices are not saved. Without a component list the count is 0.
KtErrorCode KtInputSystemModule::storeState(KtArchiveWriter& out) {
  if (KtErrorCode code = out.beginChunk(kInpt)) return KT_FAIL(code, "InputModule: \"inpt\" not begun");
  uint32_t count = 0;
  if (m_components != nullptr)
    for (KtInputComponent* component : *m_components) count += component->getPlayer() != nullptr ? 1 : 0;
  KtValueRef countValue(kind("uint32"), &count);
  KtErrorCode code = out.writeValue(countValue);
  // The test on count also protects the null list: with no components the count is 0 and
  // m_components is not touched.
  for (uint32_t i = 0; code == 0 && count != 0 && i < m_components->count(); ++i) {
    KtInputComponent* component = (*m_components)[i];
    if (component->getPlayer() == nullptr) continue;
    KtWorldObjectId id = component->getWorldObjectId();
    uint32_t index = static_cast<uint32_t>(component->getPlayer()->getPlayerIndex());
    KtValueRef idValue(kind("worldobjectid"), id.bytes), indexValue(kind("uint32"), &index);
    code = out.writeValue(idValue);
    if (code == 0) code = out.writeValue(indexValue);
  }
  if (code == 0) code = out.endChunk(kInpt);
  if (code != 0) return KT_FAIL(code, "InputModule: \"inpt\" not written whole");
  return 0;
}

// Reads what storeState() wrote, in the same order, and assigns each entry by id. The components
// must already be registered, as an id with no component is only logged.
KtErrorCode KtInputSystemModule::restoreState(KtArchiveReader& in) {
  if (KtErrorCode code = in.beginChunk(kInpt)) return KT_FAIL(code, "InputModule: no \"inpt\" section");
  uint32_t count = 0;
  KtValueRef countValue(kind("uint32"), &count);
  if (KtErrorCode code = in.readValue(countValue)) return KT_FAIL(code, "InputModule: \"inpt\" count cut off");
  // The count comes from a save file: nothing is read for entries the section cannot hold.
  const uint64_t entry = kind("worldobjectid").getSize() + kind("uint32").getSize();
  // The section's closing tag takes up room too, so its size is set aside before the entries are
  // counted.
  const uint64_t left = remaining(in.getStream()), endTag = kind("uint32").getSize();
  // If an id took 16 bytes and a uint32 4, an entry would be 20; with 64 bytes left, (64 - 4) / 20
  // allows 3 entries. Dividing avoids the overflow that a huge count could cause in a product, and
  // testing left against endTag first keeps the subtraction from wrapping. When the stream cannot
  // tell its size, the test is skipped and a failing read ends the loop.
  KT_FAIL_IF(left != UINT64_MAX && (left < endTag || count > (left - endTag) / entry), KtErr::kIoError,
             "InputModule: \"inpt\" claims %u entries in %llu bytes", count, static_cast<unsigned long long>(left));
  KtErrorCode code = 0;
  for (uint32_t i = 0; code == 0 && i < count; ++i) {
    KtWorldObjectId id;
    uint32_t index = 0;
    // The index is stored unsigned and cast back to signed for the assignment, the reverse of the
    // cast in storeState(). As the section names no preset or device, each entry gets "Preset1"
    // and device 0, which the assignment by id really binds.
    KtValueRef idValue(kind("worldobjectid"), id.bytes), indexValue(kind("uint32"), &index);
    code = in.readValue(idValue);
    if (code == 0) code = in.readValue(indexValue);
    // an object or preset gone since the save leaves that entry unassigned (logged); the rest go on
    if (code == 0) (void)assignInputById(static_cast<int32_t>(index), id, "Preset1", 0);
  }
  if (code == 0) code = in.endChunk(kInpt);
  if (code != 0) return KT_FAIL(code, "InputModule: \"inpt\" not read whole");
  return 0;
}
