// The loaders of UI packages: a screen package ("UIDF") becomes node trees, one screen a step
// and all stages at the finish; an element package ("UILD") becomes an element tree, one
// element a step, read depth first through an explicit stack so any depth fits the budget.
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "ui/kt_ui_node_record.h"

#include <cstdint>

class KtUIElementBase;
class KtUINodeBase;
class KtUISystem;

namespace KtUIPackage {
// A start or step that left work for the next step.
inline constexpr KtErrorCode kMoreToLoad = 35;
// A node or element whose own reading asks to be left out.
inline constexpr KtErrorCode kLeaveOut = KtErr::kBadNumber;
// Screens are read recursively: a screen nesting nodes deeper than this is refused with 5, so the
// stack stays bounded whatever the package binder lets through.
inline constexpr uint32_t kMaxNodeDepth = 24;
// Override children are read recursively too, with the same bound.
inline constexpr uint32_t kMaxOverrideDepth = 64;

// Builds the node tree of item index of list; 0, 87 (the node asked to be left out and was
// destroyed) or the error (nothing of the tree is left).
[[nodiscard]] KtErrorCode readNodeRecord(KtUISystem& ui, const KtValuePackageSection& list, uint32_t index,
                                         KtUINodeBase*& out);
// Enters the override and its children in the system's override table.
[[nodiscard]] KtErrorCode readOverride(KtUISystem& ui, const KtUINodeRecord& object);
// Unloads an element tree and gives every element back to its factory.
void destroyElementTree(KtUISystem& ui, KtUIElementBase* root);
// Shuts a node tree down and gives the node back to its factory.
void destroyNodeTree(KtUISystem& ui, KtUINodeBase* node);
} // namespace KtUIPackage

class KtUIScreenPackageLoader {
public:
  KtUIScreenPackageLoader(KtUISystem* ui, const KtValuePackage* package) : m_ui(ui), m_package(package) {}

  // Reads the root and the package id; 0 when there are no screens, 35 while some are left,
  // else the error (the loader then stays not ready and its steps answer 88).
  [[nodiscard]] KtErrorCode start(uint32_t* outPackageId);
  // Reads one screen and hands it to the screen manager; 35 while screens remain, else 0 or the
  // error (the remaining screens are not read).
  [[nodiscard]] KtErrorCode step();
  // Reads every stage; 0 or the first stage's error.
  [[nodiscard]] KtErrorCode finish();
  uint32_t getPackageId() const { return m_packageId; }
  bool isReady() const { return m_ready; }

private:
  KtUISystem* m_ui;
  const KtValuePackage* m_package;
  KtValuePackageSection m_screens;
  KtValuePackageSection m_stages;
  bool m_ready = false;
  uint32_t m_packageId = 0;
  uint32_t m_nextScreen = 0;
};

class KtUIElementPackageLoader {
public:
  KtUIElementPackageLoader(KtUISystem* ui, const KtValuePackage* package, KtIAllocPool* pool)
      : m_ui(ui), m_package(package), m_stack(pool) {
    (void)m_stack.setCapacity(0, KtVector<Pending>::kUnbounded);  // grows by half, from the first push
  }
  // A tree that was never handed over is destroyed with the loader.
  ~KtUIElementPackageLoader();
  KtUIElementPackageLoader(const KtUIElementPackageLoader&) = delete;
  KtUIElementPackageLoader& operator=(const KtUIElementPackageLoader&) = delete;

  // Reads the overrides and the root; 0 when the root has no children, 35 while elements are
  // pending, else the error (no element is made when the root's type is unknown).
  [[nodiscard]] KtErrorCode start(uint32_t* outWord);
  // Reads one element; 35 while elements remain, else 0 or the error.
  [[nodiscard]] KtErrorCode step();
  // The finished root (after its finishing pass), handed to the caller; null after a failure.
  KtUIElementBase* finish();
  uint32_t getPendingCount() const { return m_stack.count(); }

private:
  struct Pending {
    KtValuePackageSection list;  // the children list the element is item index of
    uint32_t index;
    KtUIElementBase* parent;
  };
  void pushChildren(const KtValuePackageSection& list, KtUIElementBase* parent);
  [[nodiscard]] KtErrorCode readElement(const Pending& entry);

  KtUISystem* m_ui;
  const KtValuePackage* m_package;
  KtVector<Pending> m_stack;
  KtUIElementBase* m_root = nullptr;
  bool m_ready = false;
  bool m_failed = false;
};
