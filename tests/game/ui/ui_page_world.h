// The page tests' parts: a page with a two-control child table and a list, a control that answers
// what a test sets, and a fixture with the UI services, a UI system and the page.
#pragma once

#include "ui/framework/ui_control.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_page.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/text/kt_hash.h"
#include "support/kt_failing_pool.h"
#include "ui/kt_shared_string.h"
#include "ui/kt_test_ui_services.h"
#include "ui/system/ui_system.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

const UiPageName kChildNames[2] = {{"title", KtHash::djb2("title")}, {"back", KtHash::djb2("back")}};
const UiPageName kPageName = {"mp_test", KtHash::djb2("mp_test")};

// Records what a list is handed.
class RecordingList : public UiList {
public:
  void setListControl(UiControl* control) override { listControl = control; }
  void addControl(UiControl* control, UiPage*) override { items.push_back(control); }
  void animate(float dt) override { animated += dt; }
  UiControl* listControl = nullptr;
  std::vector<UiControl*> items;
  float animated = 0.0f;
};

class TestPage : public UiPage {
public:
  // The body runs after the members are initialised, so both entries of controls are already null
  // here; the 2 must match the length of controls and kChildNames.
  TestPage() : UiPage(nullptr, nullptr, &kPageName) { setChildTable(2, controls, kChildNames); }
  UiList* getActiveList() override { return list; }
  UiControl* controls[2] = {};
  UiList* list = nullptr;
};

class TestControl : public UiControl {
public:
  using UiControl::UiControl;
  float getAnimationFrame() const override { return frame; }
  const char* getTextKey() const override { return key; }
  bool isTextLocalised() const override { return localised; }
  bool isListControl() const override { return listControl; }
  // Nothing is passed on to UiControl: pairs are kept in call order, and a repeated hash adds a
  // second entry.
  void registerChild(uint32_t hash, UiControl* child) override { children.push_back({hash, child}); }
  float frame = -1.0f;
  const char* key = nullptr;
  bool localised = false;
  bool listControl = false;
  std::vector<std::pair<uint32_t, UiControl*>> children;
};

class UiPageTest : public ::testing::Test {
protected:
  UiPageTest() {
    KtSharedString::setAllocator(&strings);
    ui.allocator = &pool;
  }
  // Runs before the members are destroyed, so the shared strings' allocator is cleared while the
  // strings pool still exists.
  ~UiPageTest() override { KtSharedString::setAllocator(nullptr); }

  // Members are destroyed in reverse order, so both pools outlive services, ui and page; keep them
  // first.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtFailingPool strings{KtMemorySystem::getDefault()};
  KtTestUIServices services{&pool, &pool};
  UiSystem ui;
  TestPage page;
};
