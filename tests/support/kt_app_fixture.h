// Test fixture support: a data package in a fresh folder (the sample's system files, edited
// per test) with the resources and documents folders pointed at it, and an application start.
#pragma once

#include "base/app/kt_app_tasks.h"
#include "base/app/kt_application.h"
#include "base/core/kt_path.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_object_directory.h"
#include "base/module/kt_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class KtAppFixture : public ::testing::Test {
public:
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
    keepLinkedModules();
    savedDocuments = KtPath::getDocumentsFolder();
    savedResources = KtPath::getBundleResourcesFolder();
    ASSERT_EQ(KtPath::setDocumentsFolder((root / "docs").c_str()), 0);
    ASSERT_EQ(KtPath::setBundleResourcesFolder(root.c_str()), 0);
  }
  void TearDown() override {
    KtApplication::setTierQuery(nullptr);
    std::filesystem::remove_all(root);
    (void)KtPath::setDocumentsFolder(savedDocuments.c_str());
    (void)KtPath::setBundleResourcesFolder(savedResources.c_str());
  }

  // A test binary links its own area and those below it: the module map keeps the modules whose
  // types this binary has (and their update lines), as a program built of these areas would list.
  void keepLinkedModules() {
    std::ifstream in(root / "data/system/modules.xml");
    std::string line, kept, dropped = "|";
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    for (const std::string& text : lines) {
      const std::string type = attribute(text, "type");
      if (text.find("<module ") != std::string::npos && !type.empty() && KtModuleFactory::find(type.c_str()) == nullptr)
        dropped += attribute(text, "name") + "|";
    }
    for (const std::string& text : lines) {
      const std::string name = text.find("<module ") != std::string::npos ? attribute(text, "name") : attribute(text, "module");
      if (!name.empty() && dropped.find("|" + name + "|") != std::string::npos) continue;
      kept += text + "\n";
    }
    in.close();
    std::ofstream(root / "data/system/modules.xml") << kept;
  }
  static std::string attribute(const std::string& text, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    const size_t end = text.find('"', at + key.size());
    return end == std::string::npos ? "" : text.substr(at + key.size(), end - at - key.size());
  }

  void write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }
  void remove(const std::string& relative) { std::filesystem::remove(root / relative); }

  KtErrorCode start(KtApplication& app, KtUpdateTask* update = nullptr, KtRenderTask* render = nullptr) {
    const char* argv[] = {"kova", "--frames", "3"};
    return app.initialise(update ? update : &updateTask, render ? render : &renderTask, 3, argv);
  }

  std::filesystem::path root;
  std::string savedDocuments;
  std::string savedResources;
  KtUpdateTask updateTask;
  KtRenderTask renderTask;
};
