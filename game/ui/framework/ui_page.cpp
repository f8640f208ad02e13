/*
 * Ties a loaded screen to its page and moves the page through idle, on, active and off. The screen
 * finds its page through UiSystem when it loads, shows itself only while the page says so, and
 * passes the page's matrix on to the override table. The page adds the screen to its scene, waits
 * for the root overlays or its own timer, and drives its active list once it is active. Controls,
 * camera and target join the page by name hash, so the child table has to be set before they
 * register.
 */
#include "ui/framework/ui_page.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "ui/framework/ui_control.h"
#include "ui/framework/ui_list.h"
#include "ui/framework/ui_overlays.h"
#include "ui/framework/ui_scene_nodes.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_node_record.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "ui/system/ui_system.h"

#include <cmath>

namespace ui_page {
float axisLength(const KtVector4& axis) { return std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z); }
}  // namespace ui_page

// Either id keeps its present value when the record lacks it. A stored 0xFFFFFFFF becomes -1, the
// instance that onLoaded treats as a page without a player.
KtErrorCode UiScreen::loadProperties(const KtUINodeRecord& record) {
  const KtErrorCode result = KtUIScreen::loadProperties(record);
  uint32_t instance = 0;
  if (record.readU32("pageInstanceId", instance) == 0) m_pageInstanceId = static_cast<int32_t>(instance);
  (void)record.readU32("pageId", m_pageId);
  return result;
}

KtErrorCode UiScreen::onLoaded() {
  UiSystem* system = UiSystem::instance();
  if (m_pageId != 0 && system != nullptr) {
    const UiPageBinding binding = m_pageInstanceId == -1 ? system->findPage(m_pageId, this)
                                                         : system->findPlayerPage(m_pageId, m_pageInstanceId, this);
    m_page = system->getBoundPage(binding);
    if (m_page != nullptr) {
      m_page->setScreen(this);
      KtLog::outputArgs("GAME", "UI: screen %u bound to page %s\n", getId(), m_page->getPageName());
    }
  }
  return KtUIScreen::onLoaded();
}

void UiScreen::shutdown() {
  // The page holds a plain pointer to this screen and to its controls, so it has to drop them
  // before the screen shuts down.
  if (m_page != nullptr) m_page->forgetScreen(this), m_page = nullptr;
  KtUIScreen::shutdown();
}

void UiScreen::update(const KtUIFrameRecord& frame) {
  KtUIScreen::update(frame);
  // Set on every frame after the base update, so visibility follows the page; a screen without a
  // page stays hidden.
  setVisible(m_page != nullptr && m_page->showsScreen());
}

// Returns the id of the override the screen follows while its page has a transition tag. A page
// matrix is written into the record on the way, but only if the record already exists; the id is
// returned either way.
bool UiScreen::getOverrideId(uint32_t& id) const {
  if (m_page == nullptr || m_page->getTransitionTag() == nullptr) return false;
  id = KtHash::djb2(m_page->getTransitionTag());
  const KtMatrix4* matrix = m_page->getPageMatrix();
  KtUISystem* system = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  if (matrix == nullptr || system == nullptr) return true;
  const KtUIElementOverride* record = system->getOverrides().findOverride(id);
  if (record == nullptr) return true;
  // Works on a copy so that the record's other settings survive when only the transform is
  // replaced.
  KtUIElementOverride updated = *record;
  updated.flags |= KtUIElementOverride::kTransform;
  updated.transform = *matrix;
  (void)system->getOverrides().setOverride(m_page->getTransitionTag(), updated);
  return true;
}

KT_DEFINE_TYPE(UiPage, "UiPage", &KtOtiNullClass);

UiPage::UiPage(KtUIModule* uiModule, KtIAllocPool* allocator, const UiPageName* name)
    : m_uiModule(uiModule), m_allocator(allocator), m_name(name) {}

void UiPage::init() {
  m_input = UiSystem::instance() != nullptr ? &UiSystem::instance()->getInput() : nullptr;
  setState(kIdle);
}

void UiPage::setControlsDrawEnabled(bool enabled) {
  for (uint32_t i = 0; i < m_childCount; ++i)
    if (m_childControls[i] != nullptr) m_childControls[i]->setDrawEnabled(enabled);
}

// The page keeps these pointers without copying, so both arrays must outlive it and hold count
// entries in the same order.
void UiPage::setChildTable(uint32_t count, UiControl** controls, const UiPageName* names) {
  m_childCount = count, m_childControls = controls, m_childNames = names;
}

void UiPage::transitionOn(int32_t a, int32_t b) {
  // A page on its way off may be turned on again; one already on or active is left alone.
  if (m_state == kOn || m_state == kActive) return;
  if (m_transitionKind >= 2 && m_transitionKind <= 4) {
    m_transitionTag = kTransitionTag;
    UiOverlays::get().startRootIntro(m_transitionKind);
  }
  activate(a, b);
}

void UiPage::transitionOff(int32_t nextPage, uint8_t parameter) {
  if (m_state == kIdle || m_state == kOff) return;
  if (m_transitionKind >= 2 && m_transitionKind <= 4) {
    m_transitionTag = kTransitionTag;
    UiOverlays::get().startRootOutro(m_transitionKind);
  }
  // Kept until the outro or timer has finished, when onTransitionOffComplete passes them to
  // deactivate.
  m_nextPage = nextPage, m_nextPageParam = parameter;
  setState(kOff);
}

KtUIScene* UiPage::findScene() const {
  const UiSystem* system = UiSystem::instance();
  if (system == nullptr) return nullptr;
  // The shared scene sits at the slot itself and the instances follow it: slot 3 with instance 0
  // gives entry 4, with instance 1 entry 5.
  const int32_t entry = m_sceneInstance == -1 ? m_sceneSlot : m_sceneSlot + 1 + m_sceneInstance;
  return entry >= 0 ? static_cast<KtUIScene*>(system->getScene(static_cast<uint32_t>(entry))) : nullptr;
}

void UiPage::activate(int32_t, int32_t) {
  KtUIScene* scene = findScene();
  if (scene != nullptr && m_screen != nullptr) {
    (void)scene->addScreen(m_screen);
    m_screen->setVisible(true);
  }
  if (m_camera != nullptr && m_target != nullptr) {
    m_camera->activate();
    m_target->activate();
  }
  setState(kOn);
}

void UiPage::deactivate(int32_t, uint8_t) {
  setState(kIdle);
  KtUIScene* scene = findScene();
  if (scene != nullptr && m_screen != nullptr) {
    m_screen->setVisible(false);
    (void)scene->removeScreen(m_screen);
  }
}

void UiPage::forgetScreen(const UiScreen* screen) {
  // A call from a screen the page no longer uses must not clear the newer one.
  if (m_screen != screen) return;
  m_screen = nullptr;
  for (uint32_t i = 0; i < m_childCount; ++i) m_childControls[i] = nullptr;
}

void UiPage::onTransitionOffComplete() {
  deactivate(m_nextPage, m_nextPageParam);
  m_nextPage = -1, m_nextPageParam = 0;
}

// Kinds 2 to 4 follow the root overlays and other non-zero kinds run on the page's own times. The
// list is animated only in the active state, so its motions wait until the page has come on.
void UiPage::update(float dt) {
  if (m_transitionKind >= 2 && m_transitionKind <= 4) return updateRootTransition(dt);
  if (m_transitionKind != 0) return updateTimed(dt);
  if (m_state == kActive) activeStep(dt);  // kind 0: the derived page moves the state
}

void UiPage::activeStep(float dt) {
  if (UiList* list = getActiveList()) list->animate(dt);
}

void UiPage::updateRootTransition(float dt) {
  const UiOverlays& overlays = UiOverlays::get();
  if (m_state == kOn) {
    if (!overlays.isRootIntroRunning()) setState(kActive);
    // Computed even in the frame the intro ends. The tag is dropped one update later, so the
    // screen follows the transition up to its last position.
    computePageMatrix(overlays.getRootIntroNode());
  } else if (m_state == kOff) {
    if (!overlays.isRootOutroRunning()) onTransitionOffComplete();
    computePageMatrix(overlays.getRootOutroNode());
  } else if (m_state == kActive) {
    m_transitionTag = nullptr;
    activeStep(dt);
  }
}

void UiPage::updateTimed(float dt) {
  if (m_state == kOn) {
    m_stateTime += dt;
    if (m_stateTime >= onDuration) setState(kActive);
  } else if (m_state == kOff) {
    m_stateTime += dt;
    if (m_stateTime >= offDuration) onTransitionOffComplete();
  } else if (m_state == kActive) {
    activeStep(dt);
  }
}

// Starts from the identity and keeps it when the screen has no element or the overlays give no
// node.
void UiPage::computePageMatrix(const KtMatrix4* transition) {
  m_pageMatrix = KtMatrix4();
  KtUIElementSet* set = m_screen != nullptr ? m_screen->getElementSet() : nullptr;
  const KtUIElementBase* element = set != nullptr ? set->getElement(0, false) : nullptr;
  if (element == nullptr || transition == nullptr) return;
  KtMatrix4 world;
  element->getWorldMatrix(world, 0);
  KtMatrix4 t = *transition;
  // Moves the origin to the centre of a 1280 by 720 page, so a node at (640, 360) causes no shift.
  if (m_centreTransition != 0) t.col[3].x -= 1280.0f * 0.5f, t.col[3].y -= 720.0f * 0.5f;
  m_pageMatrix = UiControl::offsetMatrix(t, world);
  // The diagonal takes the lengths of the transition's axes, which are its scale: an axis of (3,
  // 4, 0) gives 5.
  m_pageMatrix.col[0].x = ui_page::axisLength(t.col[0]);
  m_pageMatrix.col[1].y = ui_page::axisLength(t.col[1]);
  m_pageMatrix.col[2].z = ui_page::axisLength(t.col[2]);
}

void UiPage::registerCamera(uint32_t nameHash, UiControlCamera* camera) {
  static const uint32_t kCamera = KtHash::djb2("camera");
  if (nameHash != kCamera || camera == nullptr) return;
  m_camera = camera;
  camera->setOwnerPage(this);
}

void UiPage::registerTarget(uint32_t nameHash, UiControlTarget* target) {
  static const uint32_t kTarget = KtHash::djb2("target");
  if (nameHash != kTarget || target == nullptr) return;
  m_target = target;
  target->setOwnerPage(this);
}

// Gives the control to the first child slot with its name hash, otherwise to the active list. With
// neither, it is left unregistered, so the list must be available before its controls arrive.
void UiPage::registerControl(uint32_t nameHash, UiControl* control) {
  for (uint32_t i = 0; i < m_childCount; ++i) {
    if (m_childNames[i].hash != nameHash) continue;
    control->setOwnerPage(this);
    m_childControls[i] = control;
    break;
  }
  // A control bound to its slot never also joins the list.
  UiList* list = getActiveList();
  if (list == nullptr || control->getOwnerPage() != nullptr) return;
  if (control->isListControl()) {
    control->setOwnerPage(this);
    list->setListControl(control);
  } else {
    list->addControl(control, this);
  }
}
