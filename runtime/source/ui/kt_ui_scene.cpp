// Stages, scenes, screens and switches: the frame's walk from the stage down to the open
// screens, and the screens' opening and closing.
#include "ui/kt_ui_scene.h"

#include "base/text/kt_hash.h"
#include "ui/kt_ui_attribute_block.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_signal_router.h"
#include "ui/kt_ui_system.h"

namespace {
// Pin and signal names are compared as hashes, so each is hashed once here and then matched
// against toPin or passed to emit().
struct SceneNames {
  uint32_t open = KtHash::djb2("open");
  uint32_t close = KtHash::djb2("close");
  uint32_t opened = KtHash::djb2("opened");
  uint32_t closed = KtHash::djb2("closed");
  uint32_t deactivated = KtHash::djb2("deactivated");
  uint32_t show = KtHash::djb2("show");
  uint32_t hide = KtHash::djb2("hide");
  uint32_t enabled = KtHash::djb2("enabled");
  uint32_t switchPin = KtHash::djb2("switch");
  uint32_t node = KtHash::djb2("node");
};
// Built on the first call and shared by screens and switches afterwards.
const SceneNames& sceneNames() {
  static const SceneNames kNames;
  return kNames;
}

// The search includes the starting node itself, then climbs the parent links; null means no scene
// lies on that path.
KtUIScene* sceneAbove(KtUINodeBase* from) {
  for (KtUINodeBase* at = from; at != nullptr; at = at->getParent())
    // a game's scene class is a scene too, under a type code of its own
    if (auto* scene = dynamic_cast<KtUIScene*>(at)) return scene;
  return nullptr;
}

} // namespace

// ---- screen ----

KtErrorCode KtUIScreen::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  (void)record.readText("scenename", m_sceneName, sizeof(m_sceneName));
  (void)record.readU32("priority", m_priority);
  (void)record.readBool("hideOnClose", m_hideOnClose);
  // Seeded with the current delay, which changes only when the record really holds a number.
  double delay = m_delayForClose;
  if (record.readNumber("delayForClose", delay) == 0) m_delayForClose = float(delay);
  return 0;
}

// Opening and closing happen only when a scene is found; the base class gets the signal in every
// case, after the screen has reacted.
void KtUIScreen::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                              uint32_t cause) {
  const SceneNames& n = sceneNames();
  if (connection.toPin == n.open) {
    // The screen need not be in a scene yet: the scene is looked for from the sender's side.
    if (KtUIScene* scene = sceneAbove(source != nullptr ? source : this)) {
      if (m_hideOnClose) setVisible(true);
      // Reopening during a delayed close cancels it; otherwise update() would hide the screen
      // again when the old timer ran out.
      m_closeTimer = 0;
      m_closed = false;
      (void)scene->addScreen(this);
      setFocused(true);
      emit(n.opened);
    }
  } else if (connection.toPin == n.close) {
    // Here the climb starts at the screen, since addScreen() has made the scene its parent.
    if (KtUIScene* scene = sceneAbove(this)) {
      // A delay of 0 or less closes at once: a timer that never runs would keep the screen forever.
      if (m_hideOnClose && m_delayForClose > 0) {
        // Only the timer starts here. The screen stays listed and visible until update() runs the
        // timer down and process() drops it.
        m_closeTimer = m_delayForClose;
      } else {
        if (m_hideOnClose) {
          setVisible(false);
          m_closed = true;
        }
        emit(n.deactivated);
        (void)scene->removeScreen(this);
        refreshText();
      }
      // Focus goes and "closed" is emitted at once in both cases. So an immediate close emits
      // "deactivated" before "closed", while a delayed one emits "closed" now and "deactivated"
      // when the timer ends.
      setFocused(false);
      emit(n.closed);
    }
  }
  KtUINodeBase::handleSignal(connection, sender, source, cause);
}

// Counts the delayed close down in frame time: a delay of 0.5 with frames of 0.2 leaves 0.3, then
// 0.1, and the third update hides the screen. It is not unlisted here, because process() is
// walking the list at that moment.
void KtUIScreen::update(const KtUIFrameRecord& frame) {
  if (m_closeTimer > 0) {
    m_closeTimer -= frame.frameTime;
    if (m_closeTimer <= 0) {
      m_closeTimer = 0;
      setVisible(false);
      m_closed = true;
      emit(sceneNames().deactivated);
    }
  }
  KtUINodeBase::update(frame);
}

// A screen waiting to close takes no input and reports none taken, so the screens after it still
// get their turn.
bool KtUIScreen::handleInput(const KtUIFrameRecord& frame) {
  return m_closeTimer <= 0 ? KtUINodeBase::handleInput(frame) : false;
}

// ---- scene ----

KtUIScene::KtUIScene(KtIUIServices* provider)
    : KtUINodeBase(provider, kTypeCode),
      m_actions(provider->getUIPool(), KtIUIServices::systemOf(provider) != nullptr ? KtIUIServices::systemOf(provider)->getMenuInput() : nullptr),
      m_screens(provider->getUIPool()) {
  (void)m_screens.setCapacity(0, KtVector<KtUIScreen*>::kUnbounded);  // grows by half from the first
  // Whether the registration succeeded is remembered, so the destructor removes the listener only
  // if it was really added.
  if (KtUISystem* system = KtIUIServices::systemOf(provider))
    m_listening = system->addScreenListener(KtUISystem::ScreenListener::fromMember(this, &KtUIScene::onScreenReleased)) == 0;
}

KtUIScene::~KtUIScene() {
  // Screens outlive their scene when it leaves first: they must not point at it.
  for (KtUIScreen* screen : m_screens)
    if (screen->getParent() == this) screen->setParentLink(nullptr);
  if (KtUISystem* system = KtIUIServices::systemOf(getServices()); system != nullptr && m_listening)
    (void)system->removeScreenListener(KtUISystem::ScreenListener::fromMember(this, &KtUIScene::onScreenReleased));
}

KtErrorCode KtUIScene::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUINodeBase::loadProperties(record)) return code;
  double value = 0;
  if (record.readNumber("positionX", value) == 0) m_positionX = float(value);
  if (record.readNumber("positionY", value) == 0) m_positionY = float(value);
  return 0;
}

// The pointer is only compared with the list, never called through, as its node is being released.
void KtUIScene::onScreenReleased(KtUINodeBase* screen) {
  for (uint32_t i = 0; i < m_screens.count(); ++i)
    if (m_screens[i] == screen) {
      m_screens.remove(i);
      return;
    }
}

// Keeps the list in ascending priority, with equals in order of arrival: adding a 3 to 1, 3, 3, 5
// puts it at index 3, before the 5. A screen already listed succeeds and keeps its place.
KtErrorCode KtUIScene::addScreen(KtUIScreen* screen) {
  uint32_t at = 0;
  for (uint32_t i = 0; i < m_screens.count(); ++i) {
    if (m_screens[i] == screen) return 0;
    if (m_screens[i]->getPriority() <= screen->getPriority()) at = i + 1;
  }
  if (KtErrorCode code = m_screens.insert(at, screen))
    return KT_FAIL(code, "UI scene %u: no room for screen %u", getId(), screen->getId());
  // Linked only after the insert succeeded, so a refused screen keeps its old parent. The
  // destructor clears this link for the screens still listed.
  screen->setParentLink(this);
  return 0;
}

// A screen that is not listed gives kNotFound without a log entry; the close path ignores that
// answer.
KtErrorCode KtUIScene::removeScreen(KtUIScreen* screen) {
  for (uint32_t i = 0; i < m_screens.count(); ++i)
    if (m_screens[i] == screen) {
      m_screens.remove(i);
      return 0;
    }
  return KtErr::kNotFound;
}

// Climbs from the element that was hit. The nearest node that can take focus wins; if there is
// none, the highest node found is returned, and null when no element on the way has a node.
KtUINodeBase* KtUIScene::focusTargetOf(KtUIElementBase* hit) {
  KtUINodeBase* topmost = nullptr;
  for (KtUIElementBase* at = hit; at != nullptr; at = at->getParent()) {
    KtUINodeBase* node = at->getNode();
    if (node == nullptr) continue;  // elements no node governs are passed over
    if (node->canFocus()) return node;
    topmost = node;
  }
  return topmost;
}

// Casts a ray from the camera through cursor 0 and asks focus for what it hits. With no system,
// camera, root element or hit, the focus stays as it is.
void KtUIScene::selectByTouch(KtUIScreen& screen) {
  KtUISystem* system = KtIUIServices::systemOf(getServices());
  KtUICamera* camera = system != nullptr ? system->findCamera("camera0") : nullptr;
  KtUIElementBase* element = screen.getElement(0);
  if (camera == nullptr || element == nullptr) return;
  const KtUIMenuCursor& cursor = m_actions.getCursor(0);
  KtVector4 origin, direction, point;
  KtUICameraTable::screenPointToRay(*camera, cursor.position[0], cursor.position[1], origin, direction);
  KtUIElementBase* hit = nullptr;
  if (!element->pick(origin, direction, hit, point) || hit == nullptr) return;
  if (KtUINodeBase* target = focusTargetOf(hit)) target->requestFocus(hit);
}

// Runs in a fixed order: menu actions, screen updates, then input. True means that input was taken
// or is held back this frame.
bool KtUIScene::process(const KtUIFrameRecord& in, uint32_t suppress) {
  KtUIFrameRecord frame = in;
  // The caller's frame is constant and carries no actions, so a copy is pointed at this scene's
  // own.
  frame.actions = &m_actions;
  KtUISystem* system = KtIUIServices::systemOf(getServices());
  KtUICameraDirector* director = system != nullptr ? system->getCameraDirector() : nullptr;
  // Three camera sets or more in flight: the menus wait for the camera.
  const uint32_t blending = director != nullptr ? director->getActiveCount() : 0;
  if (blending < 3) m_actions.update(frame.frameTime);
  // Screens may close while updated: walk by index and drop the closed ones.
  for (uint32_t i = 0; i < m_screens.count();) {
    KtUIScreen* screen = m_screens[i];
    screen->update(frame);
    // The list may have changed during update(), so the slot must still hold this screen before it
    // is asked or removed.
    if (i < m_screens.count() && m_screens[i] == screen && screen->isClosed()) {
      screen->refreshText();
      m_screens.remove(i);
      // The next screen has moved into this index, so it must not advance.
      continue;
    }
    ++i;
  }
  // Updates are done by now, so timers and closing go on even while the console, a nonzero
  // suppress or the camera holds input back.
  if (system != nullptr && system->isConsoleOpen()) return true;
  if (suppress >= 1) return true;
  if (blending >= 3) return true;
  const bool wasHeld = m_cursorHeld;
  const KtUIMenuAction& button = m_actions.findAction(KtInternedName::intern("Left Cursor Button"));
  // Release is tested after press, so a frame carrying both ends with the button not held.
  if ((button.flags & KtUIMenuAction::kPressed) != 0) m_cursorHeld = true;
  if ((button.flags & KtUIMenuAction::kReleased) != 0) m_cursorHeld = false;
  // Touch selection runs on a cursor event while the button was up, and on the frame the button
  // goes down or up. Moving with the button held gives wasHeld and m_cursorHeld both true, so a
  // drag does not change the selection.
  const bool touched = (m_actions.getCursor(0).eventFlags != 0 && !wasHeld) || wasHeld != m_cursorHeld;
  bool answer = false;
  // Input follows list order, so the screen with the lowest priority value is asked first.
  for (uint32_t i = 0; i < m_screens.count(); ++i) {
    KtUIScreen* screen = m_screens[i];
    if (director != nullptr) director->handOverInput(frame);
    // The touched node asks for focus before the screen handles the same frame's input.
    if (touched) selectByTouch(*screen);
    answer = screen->handleInput(frame);
    if (answer) return true;  // later screens get no input this frame
  }
  return answer;
}

// ---- stage ----

void KtUIStage::processScenes(float frameTime, uint32_t suppress) {
  // Actions stay null here because process() fills in those of each scene.
  const KtUIFrameRecord frame{frameTime, nullptr, 1};
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUINodeBase* child = getChild(i);
    auto* scene = dynamic_cast<KtUIScene*>(child);
    if (scene == nullptr) continue;
    // A scene without screens is skipped whole, so its menu actions do not advance either.
    if (scene->hasScreens()) (void)scene->process(frame, suppress);
  }
}

// ---- switch ----

KtErrorCode KtUISwitch::loadProperties(const KtUINodeRecord& record) {
  if (KtErrorCode code = KtUIControl::loadProperties(record)) return code;
  // m_current holds the name id of the child to show; a record without one gives 0.
  if (record.readU32("initialSwitch", m_current) != 0) m_current = 0;
  return 0;
}

// Puts the children into a matching state: the one named by m_current gets "show", the others
// "hide". This happens even if the base class reported an error, which is still returned.
KtErrorCode KtUISwitch::onLoaded() {
  const KtErrorCode code = KtUIControl::onLoaded();
  const SceneNames& n = sceneNames();
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUINodeBase* child = getChild(i);
    KtUIConnection connection;
    connection.setTarget(child->getId(), child->getNameId() == m_current ? n.show : n.hide);
    // Delivered straight to the child, not through the router's queue, so the stack-held
    // connection only has to last for this call.
    child->handleSignal(connection, this, this, n.enabled);
  }
  return code;
}

void KtUISwitch::handleSignal(const KtUIConnection& connection, KtUINodeBase* sender, KtUINodeBase* source,
                              uint32_t cause) {
  KtUIControl::handleSignal(connection, sender, source, cause);
  // The base class has already seen the signal; only the switch pin goes further.
  if (connection.toPin != sceneNames().switchPin) return;
  uint32_t target = 0;
  (void)KtUIAttributeBlock::readU32(connection.attributes, sceneNames().node, target);
  switchTo(target);
}

// Both tests use the old m_current, so it may change only after the loop. Going from 7 to 9 hides
// child 7 and shows child 9, in child order. Choosing the current id again sends that child "hide"
// and then "show". An id no child has hides the current one and shows none.
void KtUISwitch::switchTo(uint32_t nameId) {
  const SceneNames& n = sceneNames();
  // Nothing is selected and nothing is asked for, so children with a name id of 0 are left alone.
  if (nameId == 0 && m_current == 0) return;
  for (uint32_t i = 0; i < getChildCount(); ++i) {
    KtUINodeBase* child = getChild(i);
    KtUIConnection connection;
    if (child->getNameId() == m_current) {
      connection.setTarget(child->getId(), n.hide);
      child->handleSignal(connection, this, this, n.enabled);
    }
    if (child->getNameId() == nameId) {
      connection.setTarget(child->getId(), n.show);
      child->handleSignal(connection, this, this, n.enabled);
    }
  }
  m_current = nameId;
}
