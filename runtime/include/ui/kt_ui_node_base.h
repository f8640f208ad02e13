// The base of every UI logic node: a tree that enables, shows, focuses and highlights its
// parts, walks a navigation chain, takes input front to back, and talks to other nodes only
// through named signals (KtUISignalRouter).
#pragma once

#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "ui/kt_ui_node.h"

#include <cstdint>

class KtIAllocPool;
class KtIUIServices;
class KtSharedString;
class KtUIElementBase;
struct KtUICameraSettings;
class KtUIDataBinding;
class KtUIDataRegistry;
class KtUIElementBase;
class KtUIElementSet;
class KtUIMenuActionSet;
class KtUINodeFactory;
template <class Factory>
class KtUIFactoryRegistry;
using KtUINodeFactoryRegistry = KtUIFactoryRegistry<KtUINodeFactory>;
class KtUISignalRouter;
struct KtUIConnection;
struct KtUINodeDataRef;
struct KtUINodeRecord;
struct KtUISignalTable;

// What a frame hands down the tree.
struct KtUIFrameRecord {
  float frameTime = 0;
  const KtUIMenuActionSet* actions = nullptr;
  uint8_t navigation = 0;  // set: nodes with autoNavigation follow "Menu Up" / "Menu Down"
};

class KtUINodeBase : public KtUINode {
public:
  enum Flag : uint32_t {
    kEnabled = 1u << 0,
    kParentEnabled = 1u << 1,
    kFocused = 1u << 2,
    kVisible = 1u << 3,
    kParentVisible = 1u << 4,
    kFocusable = 1u << 5,
    kConsumeInput = 1u << 6,
    kHighlighted = 1u << 7,
    kHighlightable = 1u << 8,
    kAutoHLOnFocus = 1u << 9,
    kAutoHLChildren = 1u << 10,
    kAllowAutoHL = 1u << 11,  // while set, "autoHighlight" and "autoUnhighlight" are ignored
    kInputOnActPrt = 1u << 12,
    kDebugRender = 1u << 13,
    kInvisToElem = 1u << 14,
    kAutoNavigation = 1u << 15,
    kForceUpdate = 1u << 16,
  };
  static constexpr uint32_t kDefaultFlags = 0xA93B;
  static_assert(kDefaultFlags == (kEnabled | kParentEnabled | kVisible | kParentVisible | kFocusable | kHighlightable |
                                  kAllowAutoHL | kDebugRender | kAutoNavigation));
  // Bit 0 the device display, bit 1 the external one.
  static constexpr uint8_t kAllDisplays = 0xFF;

  KtUINodeBase(KtIUIServices* provider, uint32_t typeCode) : KtUINode(typeCode), m_provider(provider) {}
  // Unregisters from the router; shutdown has already released tables, children and set.
  ~KtUINodeBase() override;

  virtual uint32_t getTypeCode() const { return getNodeType(); }
  virtual const char* getClassName() const { return "KtUINodeBase"; }
  // Whether the node joins a navigation chain: enabled, visible and focusable (the inherited
  // halves are not asked). Classes that never take focus answer false.
  virtual bool canFocus() const { return hasFlag(kEnabled) && hasFlag(kVisible) && hasFlag(kFocusable); }
  // The list node answers itself; every other class null.
  virtual KtUINodeBase* asList() { return nullptr; }
  // The kind of stop a node makes in grid navigation; 0 for the base.
  virtual uint32_t getNavKind() const { return 0; }
  // Whether the class wrote a debug line (classes append their own only when the base did).
  virtual bool getDebugText(char* buffer, uint32_t capacity, const char* detail) const;
  // The node's text, for classes that have one.
  virtual bool getText(KtSharedString& out) const;
  // The draw-override id the node's elements draw with; false when the node gives none.
  virtual bool getOverrideId(uint32_t& id) const {
    (void)id;
    return false;
  }
  // The blend settings camera nodes hand the camera director; null for other classes.
  virtual const KtUICameraSettings* getCameraSettings() const { return nullptr; }
  // Empties what the node shows, down the tree.
  virtual void clearContent();
  // Refreshes texts down the tree.
  virtual void refreshText();

  // The router the node emits through, the registry its children go back to and the data
  // registry its "property" record binds through (none: the node shows no data).
  void init(KtUISignalRouter* router, KtUINodeFactoryRegistry* factories, KtUIDataRegistry* data = nullptr);
  // 5 for a record of another type; else the identity, flags, element set and wiring.
  [[nodiscard]] virtual KtErrorCode loadProperties(const KtUINodeRecord& record);
  // After the whole tree is loaded: pushes the loaded hidden and disabled states, spreads
  // forceUpdate upward and builds the navigation chain of autoNavigation.
  virtual KtErrorCode onLoaded();
  virtual void handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                            uint32_t cause);
  virtual void update(const KtUIFrameRecord& frame);
  // Front to back: the focused child, then the others; whether the input was taken.
  virtual bool handleInput(const KtUIFrameRecord& frame);
  virtual void shutdown();

  // 12 (reported) when the child list cannot grow: the child is then not this node's.
  // Collections count the children of their item type here.
  [[nodiscard]] virtual KtErrorCode addChild(KtUINodeBase* child);
  void destroyChildren();
  // Emits through the router (refusals are the router's to report).
  void emit(uint32_t hash);
  void emit(const char* signal);
  // Writes value into the u32 attribute of every connection of the signal's event entry that
  // has one (22 recorded for those that do not), then emits.
  void emitWithData(uint32_t hash, const char* attribute, uint32_t value);

  void setEnabled(bool on);
  void setParentEnabled(bool on);
  void setVisible(bool on);
  void setParentVisible(bool on);
  void setHighlighted(bool on);
  // Collections deactivate when they lose focus.
  virtual void setFocused(bool on);
  void focusFirstAvailable();
  // A touch picked element, which lies in this node's elements: remembered for the nodes that
  // care which part was touched, then the node takes focus.
  virtual void requestFocus(KtUIElementBase* element);
  // The element the last touch asked focus for (process-wide: one UI update thread).
  static KtUIElementBase* getFocusRequest() { return s_focusRequest; }
  static void setFocusRequest(KtUIElementBase* element) { s_focusRequest = element; }
  void navigate(uint32_t cause);
  void setDisplayMask(uint8_t mask);

  bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
  uint32_t getFlags() const { return m_flags; }
  bool isActive() const { return hasFlag(kEnabled) && hasFlag(kParentEnabled); }
  bool isShown() const { return hasFlag(kVisible) && hasFlag(kParentVisible); }
  bool isFocused() const { return hasFlag(kFocused); }
  bool isHighlighted() const { return hasFlag(kHighlighted); }

  uint32_t getId() const { return m_id; }
  uint32_t getNameId() const { return m_nameId; }
  uint8_t getInstanceNumber() const { return m_instanceNumber; }
  uint32_t getElementId() const { return m_elementId; }
  // The screen package that made a screen or stage (0 for other nodes).
  uint32_t getPackageId() const { return m_packageId; }
  void setPackageId(uint32_t id) { m_packageId = id; }
  KtUIElementSet* getElementSet() const { return m_elementSet; }
  // The set's element of the resolution id, falling back as the set does; null without a set.
  KtUIElementBase* getElement(uint32_t resolutionId) const;
  uint8_t getDisplayMask() const { return m_displayMask; }
  uint8_t getEffectiveDisplayMask() const { return m_effectiveDisplayMask; }
  KtUINodeBase* getParent() const { return m_parent; }
  // A link up without a child entry: a scene is the parent of the screens open in it, which the
  // screen manager owns.
  void setParentLink(KtUINodeBase* parent) { m_parent = parent; }
  uint32_t getChildCount() const { return m_children != nullptr ? m_children->count() : 0; }
  KtUINodeBase* getChild(uint32_t index) const { return (*m_children)[index]; }
  // Null past the children.
  KtUINodeBase* getChildAt(uint32_t index) const { return index < getChildCount() ? getChild(index) : nullptr; }
  // From this node up, the first whose type code matches; a node without a parent is never tested.
  KtUINodeBase* findAncestorOfType(uint32_t typeCode) const;
  // The children lose their link to this node and the list empties; nothing is destroyed.
  void detachChildren();
  // The pool of the services the node was made with.
  KtIAllocPool* getServiceAllocator() const;
  // The first child in order with that nameId, or null.
  KtUINodeBase* findChildByNameId(uint32_t nameId) const;
  KtUISignalTable*& commands() { return m_commands; }
  KtUISignalTable*& events() { return m_events; }
  KtUISignalRouter* getRouter() const { return m_router; }
  KtUINodeDataRef* getDataRef() const { return m_dataRef; }
  // The binding of the data reference, or null.
  KtUIDataBinding* getDataBinding() const;
  bool hasDataBinding() const { return getDataBinding() != nullptr; }
  KtIUIServices* getServices() const { return m_provider; }
  KtUIDataRegistry* getDataRegistry() const { return m_data; }
  // Whether the router's link of the id counts this node (only then does leaving release it).
  bool isRegistered() const { return m_registered; }

protected:
  void setFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
  // Calls each child's handleSignal with pin, this node as sender and source.
  void notifyChildren(uint32_t pin, uint32_t cause);
  KtUINodeBase* firstFocusedChild() const;

private:
  friend class KtUISignalRouter;
  // The grid moves focus among its cells without the enabled and shown checks.
  friend class KtUIGrid;
  void setFocusState(bool on);
  void changeEnabled(uint32_t flag, bool on);
  void pushShownToElements();
  void buildNavigationChain();
  void pushDisplayMask();
  void reactToPin(uint32_t pin, uint32_t cause);
  [[nodiscard]] KtErrorCode loadDataRef(const KtUINodeRecord& record);
  // The light-rig and light blocks of the normal UI and of the in-race overlay, for the camera
  // "rigCameraId" names (the element id without one), handed to the UI system.
  void loadLights(const KtUINodeRecord& record);
  void releaseDataRef();
  void applyData();

  KtIUIServices* m_provider;
  KtUISignalRouter* m_router = nullptr;
  KtUINodeFactoryRegistry* m_factories = nullptr;
  KtUINodeBase* m_parent = nullptr;
  KtVector<KtUINodeBase*>* m_children = nullptr;
  KtUISignalTable* m_commands = nullptr;
  KtUISignalTable* m_events = nullptr;
  KtUIElementSet* m_elementSet = nullptr;
  KtUIDataRegistry* m_data = nullptr;
  KtUINodeDataRef* m_dataRef = nullptr;
  static KtUIElementBase* s_focusRequest;
  uint32_t m_id = 0;
  uint32_t m_nameId = 0;
  uint32_t m_elementId = 0;
  uint32_t m_packageId = 0;
  uint32_t m_flags = kDefaultFlags;
  uint8_t m_displayMask = kAllDisplays;
  uint8_t m_effectiveDisplayMask = kAllDisplays;
  uint8_t m_instanceNumber = 0;
  bool m_registered = false;
};
