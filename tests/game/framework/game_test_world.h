// Test support: the sample module map booted far enough for the game modules, over memory maps
// with the game's pools, and frames stepped by hand.
#pragma once

#include "base/app/kt_application_module.h"
#include "base/app/kt_frame_time.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_module_system.h"
#include "base/xml/kt_i_xml_tree_node.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "framework/game_module.h"
#include "framework/game_module_systems.h"
#include "framework/game_render_module.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/kt_engine_module_stand_ins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline KtIAllocPool* testPool() { return &KtMemorySystem::getDefault(); }

inline std::string readSourceFile(const char* relative) {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::unique_ptr<KtXmlDocument> loadXmlText(const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, testPool(), 4096);
  auto doc = std::make_unique<KtXmlDocument>(testPool(), reader, 16384);
  EXPECT_EQ(doc->getLoadResult(), 0);
  return doc;
}

// The sample map less the modules this binary does not link. A lower area's test binary links no
// area above it, so the modules those areas make (the track's "RibbonsModule") are left out of the
// world it boots, with their places in the update lists; a binary that links the whole game boots
// the map as the program does.
inline std::string sampleMapOfLinkedModules() {
  std::string text = readSourceFile("data/system/modules.xml");
  // Erases the line holding text[at].
  auto eraseLine = [&text](size_t at) {
    const size_t lineStart = text.rfind('\n', at);
    const size_t lineEnd = text.find('\n', at);
    text.erase(lineStart, lineEnd - lineStart);
    return lineStart;
  };
  auto attribute = [&text](size_t at, const char* name) {
    const size_t value = text.find(name, at) + std::strlen(name);
    return text.substr(value, text.find('"', value) - value);
  };
  for (size_t at = text.find("<module "); at != std::string::npos; at = text.find("<module ", at + 1)) {
    if (KtModuleFactory::find(attribute(at, "type=\"").c_str()) != nullptr) continue;
    const std::string place = "<update module=\"" + attribute(at, "name=\"") + "\"";
    at = eraseLine(at);
    for (size_t update = text.find(place); update != std::string::npos; update = text.find(place))
      eraseLine(update);
  }
  return text;
}

// The sample map with every `from` replaced by `to` (a renamed or mistyped module).
inline std::string sampleMapWith(const std::string& from, const std::string& to) {
  std::string text = sampleMapOfLinkedModules();
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class GameTestWorld {
public:
  // updateMap: the "UPDATE" memory map's text (the sample's by default).
  explicit GameTestWorld(const std::string& updateMap = readSourceFile("data/system/memory_map_update.xml")) {
    (void)KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
    EXPECT_EQ(maps.init(nullptr, 0), 0);
    const std::string& update = updateMap;
    KtMemoryReadStream stream(update.data(), static_cast<uint32_t>(update.size()));
    KtXmlReader reader(&stream, testPool(), 4096);
    EXPECT_EQ(maps.loadMap(reader, 0, 1), 0);
  }
  ~GameTestWorld() { (void)system.shutdown(); }
  // The "APPLICATION" map of the sample, whose pools the network game systems take (the race
  // coordinator makes nothing without its "VYR_NETWORK_GAME").
  void loadApplicationMap() {
    const std::string map = readSourceFile("data/system/memory_map_application.xml");
    KtMemoryReadStream stream(map.data(), static_cast<uint32_t>(map.size()));
    KtXmlReader reader(&stream, testPool(), 4096);
    EXPECT_EQ(maps.loadMap(reader, 0, 0), 0);
  }

  // Parses and starts the map and hands "Application" the memory maps.
  KtErrorCode start(const std::string& mapText = sampleMapOfLinkedModules()) {
    doc = loadXmlText(mapText);
    if (KtErrorCode code = system.parse(doc->getRootElement())) return code;
    if (KtErrorCode code = system.start(nullptr)) return code;
    if (auto* application = static_cast<KtApplicationModule*>(system.findModule("Application")))
      application->setMemoryMapManager(&maps);
    game = static_cast<GameModule*>(system.findModule("Game"));
    return 0;
  }
  // Resolves the game's modules and initialises the dispatcher, then the game.
  KtErrorCode boot() {
    if (KtErrorCode code = start()) return code;
    return bootStarted();
  }
  // boot() after start(), for tests that set up more of the engine in between.
  // Unless the test made a database of its own (and so plays the loader's part) or asked to
  // wait, the game values count as loaded at once, as if the main data and overrides had come.
  KtErrorCode bootStarted() {
    if (KtErrorCode code = startFlow()) return code;
    if (KtErrorCode code = system.findModule("WorldMsgDisp")->resolveModules(&system)) return code;
    if (KtErrorCode code = system.findModule("WorldMsgDisp")->initialise()) return code;
    if (KtErrorCode code = game->resolveModules(&system)) return code;
    const bool testMadeValues = GameValueDatabase::instance() != nullptr;
    const KtErrorCode code = game->initialise();
    if (!testMadeValues && valuesReadyAtBoot && GameValueDatabase::instance() != nullptr) {
      GameValueDatabase::instance()->getReadiness().complete(GameValueReadiness::kMainData);
      GameValueDatabase::instance()->getReadiness().complete(GameValueReadiness::kOverrides);
    }
    return code;
  }
  // The script system and the flow module, which the game registers its states with.
  KtErrorCode startFlow() {
    for (const char* name : {"ScriptSystem", "StateMachine"}) {
      KtModule* module = system.findModule(name);
      if (module == nullptr) continue;
      if (KtErrorCode code = module->resolveModules(&system)) return code;
      if (KtErrorCode code = module->initialise()) return code;
    }
    return 0;
  }
  void frame(double dt = 0.016, bool paused = false) {
    time.paused = paused ? 1 : 0;
    time.realDelta = dt;
    time.gameDelta = paused ? 0 : dt;
    time.realTime += dt;
    time.gameTime += time.gameDelta;
    (void)game->updateStep(time);
    (void)game->synchronise();
  }
  // Delivers what was posted to "WorldMessages".
  void deliverWorldMessages() {
    (void)system.findModule("WorldMsgDisp")->updateStep(time);
  }

  bool valuesReadyAtBoot = true;
  KtMemoryMapManager maps;
  std::unique_ptr<KtXmlDocument> doc;
  KtModuleSystem system{testPool()};
  GameModule* game = nullptr;
  KtFrameTime time;
};

// A system's place in the game module's list, by its name; ~0 when it is not listed.
inline uint32_t gameSystemPosition(const char* name) {
#define KT_SYSTEM_NAME(type, systemName) #systemName,
  const char* const names[] = {GAME_MODULE_SYSTEMS(KT_SYSTEM_NAME)};
#undef KT_SYSTEM_NAME
  for (uint32_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return ~0u;
}
