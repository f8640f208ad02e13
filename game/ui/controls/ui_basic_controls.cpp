// The basic data-bound controls: the node's screen positions, the picture with its spinner and
// lock, the perk slot and the segment display.
#include "ui/controls/ui_basic_controls.h"

#include "base/core/kt_log.h"
#include "base/text/kt_hash.h"
#include "framework/social/image_downloader.h"
#include "framework/social/image_downloader_implementation_ios.h"
#include "ui/controls/ui_perk_lookups.h"
#include "ui/controls/ui_texture_loader.h"
#include "ui/framework/ui_page.h"
#include "ui/kt_ui_camera.h"
#include "ui/kt_ui_element_base.h"
#include "ui/kt_ui_services.h"
#include "ui/kt_ui_system.h"
#include "ui/system/ui_system.h"

namespace {
// The slot of the name whose djb2 hash is id, -1 for none.
int32_t findChildSlot(const char* const* names, int32_t count, uint32_t id) {
  // Hashes the names afresh at each call and stops at the first match, so if two names shared a
  // hash the lower slot would win.
  for (int32_t i = 0; i < count; ++i)
    if (KtHash::djb2(names[i]) == id) return i;
  return -1;
}

// The slot is taken by reference, so this writes the parent's own member; a null child empties it.
// The child gets the page the parent has at this moment, and a later change of page is not passed
// on from here.
void bindChild(UiControl& parent, UiControl*& slot, UiControl* child) {
  slot = child;
  if (child != nullptr) child->setOwnerPage(parent.getOwnerPage());
}

void showChild(UiControl* child, bool shown) {
  if (child != nullptr) child->setShown(shown ? 1 : 0);
}

// The order matters to setDrawLayer, whose table of layer offsets runs parallel to these names.
const char* const kPerkChildNames[UiControlPerk::kChildren] = {"background", "icon", "lock", "title"};
const char* const kTextureChildNames[2] = {"spinner", "lock"};
// Indexed by the perk's rarity, 0 to 3, after setPerk has checked the range.
const char* const kPerkRarityOverrides[4] = {"PerkBase.Common", "PerkBase.UnCommon", "PerkBase.Rare", "PerkBase.SuperRare"};
} // namespace

// Positions are refreshed only while the owner page is active. On any other page the last measured
// ones stay as they were.
void UiControlNode::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  const UiPage* page = getOwnerPage();
  if (page == nullptr || page->getState() != UiPage::kActive) return;
  for (int32_t display = 0; display < kDisplays; ++display) measure(display);
}

// Stores the element's screen position for one display. Each early return leaves the previous
// position in place, so readers may get an older value but not a half-written one.
void UiControlNode::measure(int32_t display) {
  // display 1 counts only while an external screen is attached
  const UiSystem* system = UiSystem::instance();
  if (display == 1 && (system == nullptr || !system->isSecondDisplayConnected())) return;
  const KtUIElementBase* element = getDisplayElement(display);
  if (element == nullptr) return;
  KtMatrix4 world;
  element->getWorldMatrix(world, display);
  // The fourth column of the world matrix is its translation, the element's origin.
  const KtVector4& t = world.col[3];
  if (element->is2D()) {
    // where the UI camera draws it, in the units of touches
    m_position[display] = KtVector4{};
    // Only x and y are handed over to be filled, so the reset above is what leaves z and w at 0.
    KtUIElementBase::layoutToScreen(t.x, t.y, m_position[display].x, m_position[display].y, display);
    return;
  }
  KtUISystem* ui = getServices() != nullptr ? getServices()->getUISystem() : nullptr;
  // Each display is projected through its own camera, found by name.
  const KtUICamera* camera = ui != nullptr ? ui->findCamera(display == 0 ? "camera0" : "camera0Ex") : nullptr;
  if (camera == nullptr) return;
  KtVector4 ndc;
  KtUICameraTable::projectPoint(ndc, *camera, t.x, t.y, t.z);
  // Maps the projected range -1 to 1 onto 0 to 1: an ndc.x of 0 becomes 0.5, and 0.5 becomes 0.75.
  m_position[display] = KtVector4{(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, 0.0f, 0.0f};
}

// The result points into this control and is overwritten by the next call for the same display;
// copy it to keep it.
const KtMatrix4* UiControlNode::getNodeWorldMatrix(int32_t display) {
  display = clampDisplay(display);
  // Reset first, so a control with no element on this display returns a default matrix and not the
  // one from an earlier call.
  m_world[display] = KtMatrix4();
  if (const KtUIElementBase* element = getDisplayElement(display)) element->getWorldMatrix(m_world[display], display);
  return &m_world[display];
}

const KtMatrix4* UiControlNode::getNodeLayoutMatrix(int32_t display) {
  display = clampDisplay(display);
  m_layout[display] = KtMatrix4();
  if (const KtUIElementBase* element = getDisplayElement(display)) element->getLayoutMatrix(m_layout[display], display);
  return &m_layout[display];
}

// With refresh the position is measured at once, even when the page is not active. If measure()
// gives up, or without refresh, the last stored position is returned.
const KtVector4* UiControlNode::getNodeScreenPosition(int32_t display, bool refresh) {
  display = clampDisplay(display);
  if (refresh) measure(display);
  return &m_position[display];
}

void UiControlTexture::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = findChildSlot(kTextureChildNames, 2, id);
  if (slot == 0) bindChild(*this, m_spinner, child);
  if (slot == 1) bindChild(*this, m_lock, child);
}

// A picture has one source at a time: a folder and file, or an address. Each setter clears the
// other source. Only the pointers are kept, so the strings must outlive their use here.
void UiControlTexture::setTextureParams(const char* placeholder, const char* folder, const char* file) {
  m_placeholder = placeholder, m_folder = folder, m_file = file;
  m_address = nullptr;
}

void UiControlTexture::setTexture(const char* placeholder, const char* address, int32_t parameter1, int32_t parameter2) {
  m_placeholder = placeholder, m_address = address;
  m_parameter1 = parameter1, m_parameter2 = parameter2;
  m_folder = m_file = nullptr;
}

// Returns the picture if it is available now, else null. The folder and file pair is tried first
// and goes to the texture loader; an address goes to the image downloader.
const void* UiControlTexture::requestTexture() const {
  if (m_folder != nullptr && m_file != nullptr) {
    UiTextureLoader* loader = UiTextureLoader::instance();
    return loader != nullptr ? loader->getTexture(m_folder, m_file) : nullptr;
  }
  if (m_address == nullptr) return nullptr;
  ImageDownloader* downloader = ImageDownloader::get();
  if (downloader == nullptr) return nullptr;
  const uint32_t handle = downloader->request(m_address, static_cast<uint32_t>(m_parameter1), static_cast<uint32_t>(m_parameter2));
  // findTexture is called on the iOS implementation, so with any other downloader the cast gives
  // null and so does this method.
  auto* images = dynamic_cast<ImageDownloaderImplementationIOS*>(downloader);
  return handle != 0 && images != nullptr ? images->findTexture(handle) : nullptr;
}

bool UiControlTexture::hasTextureFailed() const {
  if (m_folder == nullptr || m_file == nullptr) return false;  // the downloader's pictures keep their placeholder
  UiTextureLoader* loader = UiTextureLoader::instance();
  // Having no loader, or one that cannot load, counts as failure just like a file that failed.
  return loader == nullptr || !loader->canLoad() || loader->hasFailed(m_folder, m_file);
}

void UiControlTexture::update(const KtUIFrameRecord& frame) {
  UiControl::update(frame);
  if (m_spinner != nullptr) {
    // asking every frame is what keeps the picture's request alive
    const bool waiting = hasTexture() && requestTexture() == nullptr;
    if (waiting) {
      m_spinner->setOverrideName("Spinner.Position");
      if (UiSystem* system = UiSystem::instance()) m_spinner->setMatrix(system->getCommon().spinnerMatrix);
    } else {
      m_spinner->setOverrideName(nullptr);
    }
    // For an address the spinner child stays shown after the picture has arrived, then with its
    // override cleared. For a folder picture it hides as soon as waiting ends.
    showChild(m_spinner, waiting || m_address != nullptr);
  }
  showChild(m_lock, m_locked);
}

// The flag is stored as well as applied, because update() sets the lock from it each frame and
// would undo a direct change. It also reaches a lock that binds later.
void UiControlTexture::setIconShown(bool locked) {
  m_locked = locked;
  showChild(m_lock, locked);
}

void UiControlTexture::setDrawLayer(int32_t layer) {
  UiControl::setDrawLayer(layer);
  // The mask keeps the child's layer within 0 to 255, so 255 + 1 comes out as 0.
  if (m_spinner != nullptr) m_spinner->setDrawLayer((layer + 1) & 0xFF);
  if (m_lock != nullptr) m_lock->setDrawLayer((layer + 1) & 0xFF);
}

void UiControlTexture::setLockAppearance(float alpha, const char* overrideName, const KtMatrix4* matrix) {
  if (m_lock == nullptr) return;
  m_lock->setAlpha(alpha);
  // The override needs both the name and the matrix. If either is null the override is cleared and
  // the lock's matrix is left alone; the alpha applies either way.
  if (overrideName != nullptr && matrix != nullptr) {
    m_lock->setOverrideName(overrideName);
    m_lock->setMatrix(*matrix);
  } else {
    m_lock->setOverrideName(nullptr);
  }
}

void UiControlPerk::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = findChildSlot(kPerkChildNames, kChildren, id);
  if (slot >= 0) bindChild(*this, m_children[slot], child);
}

void UiControlPerk::setPerkById(uint32_t id, bool showEmptyTitle) { setPerk(UiPerkLookups::findPerk(id), showEmptyTitle); }

// Fills the slot from a perk, or draws it as empty for null. The lock is not among the required
// children, since setIconShown handles it separately and accepts its absence.
void UiControlPerk::setPerk(const PerkDescription* perk, bool showEmptyTitle) {
  m_perk = perk;
  UiControl* background = m_children[kBackground];
  UiControl* icon = m_children[kIcon];
  UiControl* title = m_children[kTitle];
  if (background == nullptr || icon == nullptr || title == nullptr) {
    // the package is outside data: a slot it trimmed stays hidden rather than half drawn
    if (!m_reported) KtLog::warning("GAME", "UiControlPerk: package lacks its background, icon or title; hidden\n");
    // Limits the warning to one per control, however often setPerk is called.
    m_reported = true;
    setShown(0);
    return;
  }
  background->setShown(1);
  if (perk == nullptr) {
    background->setOverrideName("PerkBase.Empty");
    icon->setShown(0);
    title->setShown(showEmptyTitle ? 1 : 0);
    title->setText("lng_driver_perk_slot_empty", true);
    return;
  }
  const UiPerkLook look = UiPerkLookups::lookOf(*perk);
  // A rarity outside the table falls back to 0: a value of 7 is drawn as common instead of reading
  // past the four names.
  const int32_t rarity = look.rarity >= 0 && look.rarity < 4 ? look.rarity : 0;
  background->setOverrideName(kPerkRarityOverrides[rarity]);
  icon->setShown(1);
  icon->setOverrideName("DefaultDummy");
  icon->setTextureParams("Silhouette.Perk", "ui//perks//", look.icon);
  title->setShown(0);
  // Clears the "empty slot" text that an earlier call with no perk may have left.
  title->setText(nullptr, true);
}

void UiControlPerk::setDrawLayer(int32_t layer) {
  // Offsets in child order: with layer 10 the background gets 10, the icon 11, and the lock and
  // title 12.
  static constexpr int32_t kAbove[kChildren] = {0, 1, 2, 2};
  for (int32_t i = 0; i < kChildren; ++i)
    if (m_children[i] != nullptr) m_children[i]->setDrawLayer((layer + kAbove[i]) & 0xFF);
}

void UiControlPerk::setIconShown(bool shown) { showChild(m_children[kLock], shown); }

// What is reported is the lock's shown flag, 0 when there is no lock.
int32_t UiControlPerk::getTextureState() const { return m_children[kLock] != nullptr ? m_children[kLock]->getShown() : 0; }

// setSegments finds its children by position: 0 the background, 1 to 3 the groups, 4 the ramp, 5
// to 8 the four segments, 9 to 14 the six, 15 to 22 the eight and 23 the ramp's animation.
const char* const UiControlSegments::kChildNames[kChildren] = {
    "background", "four_segments", "six_segments", "eight_segments", "ramp", "four_01", "four_02", "four_03",
    "four_04", "six_01", "six_02", "six_03", "six_04", "six_05", "six_06", "eight_01",
    "eight_02", "eight_03", "eight_04", "eight_05", "eight_06", "eight_07", "eight_08", "ramp_anim"};

void UiControlSegments::registerChild(uint32_t id, UiControl* child) {
  const int32_t slot = findChildSlot(kChildNames, kChildren, id);
  if (slot >= 0) bindChild(*this, m_children[slot], child);
}

void UiControlSegments::setDrawLayer(int32_t layer) {
  for (int32_t i = 0; i < kChildren; ++i)
    if (m_children[i] != nullptr) m_children[i]->setDrawLayer((layer + (i == 0 ? 0 : 1)) & 0xFF);
}

// Counts of 4, 6 and 8 are drawn as separate segments, any other count as a continuous ramp. All
// children are checked before the first one is changed, so the code below can use them without
// null tests.
void UiControlSegments::setSegments(uint32_t count, uint32_t filled, bool backgroundShown, bool markLast) {
  m_count = count, m_filled = filled, m_backgroundShown = backgroundShown;
  for (int32_t i = 0; i < kChildren; ++i) {
    if (m_children[i] != nullptr) continue;
    // the package is outside data: one line per control, and nothing half drawn
    if (!m_reported) KtLog::warning("GAME", "UiControlSegments: package lacks child \"%s\"; hidden\n", kChildNames[i]);
    m_reported = true;
    setShown(0);
    return;
  }
  enum : int32_t { kBackground = 0, kFourGroup = 1, kRamp = 4, kFirstFour = 5, kFirstSix = 9, kFirstEight = 15, kRampAnim = 23 };
  showChild(m_children[kBackground], backgroundShown);
  const bool ramp = count != 4 && count != 6 && count != 8;
  // Groups 0, 1 and 2 stand for counts 4, 6 and 8, so at most one is shown and a ramp hides all
  // three.
  for (int32_t group = 0; group < 3; ++group) showChild(m_children[kFourGroup + group], count == uint32_t(4 + 2 * group));
  showChild(m_children[kRamp], ramp);
  if (ramp) {
    // a ramp of no segments has no fraction: it shows as full (frame 0)
    float fraction = count == 0 ? 1.0f : static_cast<float>(filled) / static_cast<float>(count);
    // Covers filled being larger than count: 12 of 10 gives 1.2, which becomes 1.
    fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    // The animation runs from full to empty, so 3 of 10 filled gives frame 0.7.
    m_children[kRampAnim]->setAnimationFrame(1.0f - fraction);
    return;
  }
  // The first slot of the chosen row: with a count of 6 it is 9, so the third segment is slot 11,
  // "six_03".
  const int32_t first = count == 4 ? kFirstFour : (count == 6 ? kFirstSix : kFirstEight);
  for (uint32_t i = 0; i < count; ++i) {
    UiControl* segment = m_children[first + static_cast<int32_t>(i)];
    // With filled at 0 every segment leaves here, so the unsigned filled - 1 below is not reached
    // with a zero.
    if (i >= filled) {
      segment->setShown(0);  // keeps its override for when it fills again
      continue;
    }
    segment->setShown(1);
    // For a count of 6 with 4 filled and markLast set, slots 9 to 11 are white, 12 is red, and 13
    // and 14 are hidden. If filled exceeds count, no segment matches filled - 1 and all stay
    // white.
    segment->setOverrideName(markLast && i == filled - 1 ? "SessionsBars.Red" : "SessionsBars.White");
  }
}
