// Test fixture support: a data package in a fresh folder (the sample's system files, edited
// per test) with the resources and documents folders pointed at it, and an application start.
#pragma once

#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_module_factory_of.h"
#include "base/module/kt_script_host_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// The engine's script system lives above the core: this one keeps the last text it was given.
class KtTestScriptHost : public KtScriptHostModule {
public:
  static inline constinit KtObjectTypeInfo s_typeInfo{"TestScriptHost", "KtTestScriptHost",
                                                       &KtScriptHostModule::s_typeInfo};
  const KtObjectTypeInfo* getType() const override { return &s_typeInfo; }
  [[nodiscard]] KtErrorCode loadScript(const char* text, uint32_t length, const char*) override {
    ran.assign(text, length);
    return 0;
  }
  [[nodiscard]] KtErrorCode unloadScript(const char*) override { return 0; }
  static inline std::string ran;
};
inline KtModuleFactoryOf<KtTestScriptHost> g_testScriptHostFactory("KtTestScriptHost");

class KtAppFixture : public ::testing::Test {
public:
  // The engine's own modules, in the sample map's form.
  static constexpr const char* kEngineModuleMap =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<moduleSystem><contexts><context name=\"INGAME\"/>"
      "<context name=\"PAUSED\"/></contexts><initialisation><modules>"
      "<module name=\"Application\" type=\"KtApplicationModule\" contextMask=\"ALWAYS\"/>"
      "<module name=\"ScriptSystem\" type=\"KtTestScriptHost\" contextMask=\"ALWAYS\"/>"
      "<module name=\"BootScript\" type=\"KtBootScriptModule\" contextMask=\"ALWAYS\"/>"
      "<module name=\"WorldMsgDisp\" type=\"KtWorldMessageDispatcherModule\" contextMask=\"ALWAYS\"/>"
      "</modules></initialisation><threads><singleThreadedUpdate><update module=\"Application\"/>"
      "</singleThreadedUpdate><updateThread><update module=\"WorldMsgDisp\"/></updateThread>"
      "<mainThread><update module=\"ScriptSystem\"/><update module=\"BootScript\"/>"
      "</mainThread><synchronisation></synchronisation></threads></moduleSystem>\n";

  void SetUp() override {
    // The directory outlives every application of this process, so it takes the system heap.
    (void)KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
    root = std::filesystem::temp_directory_path() /
           ("kova_app_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data/system");
    std::filesystem::create_directories(root / "docs");
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KOVA_SOURCE_DIR) / "data/system")) {
      std::filesystem::copy_file(entry.path(), root / "data/system" / entry.path().filename());
    }
    // The sample map names the game's modules, whose factories engine test binaries lack.
    write("data/system/modules.xml", kEngineModuleMap);
    savedDocuments = KtPath::getDocumentsFolder();
    savedResources = KtPath::getBundleResourcesFolder();
    ASSERT_EQ(KtPath::setDocumentsFolder((root / "docs").c_str()), 0);
    ASSERT_EQ(KtPath::setBundleResourcesFolder(root.c_str()), 0);
  }
  void TearDown() override {
    KtApplication::setTierQuery(nullptr);
    KtApplication::installAreas(KtEngineAreas{});  // what a test installed goes with it
    std::filesystem::remove_all(root);
    (void)KtPath::setDocumentsFolder(savedDocuments.c_str());
    (void)KtPath::setBundleResourcesFolder(savedResources.c_str());
  }

  void write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }
  void remove(const std::string& relative) { std::filesystem::remove(root / relative); }

  [[nodiscard]] KtErrorCode start(KtApplication& app, KtUpdateTask* update = nullptr, KtRenderTask* render = nullptr) {
    const char* argv[] = {"kova", "--frames", "3"};
    return app.initialise(update ? update : &updateTask, render ? render : &renderTask, 3, argv);
  }

  std::filesystem::path root;
  std::string savedDocuments;
  std::string savedResources;
  KtUpdateTask updateTask;
  KtRenderTask renderTask;
};
