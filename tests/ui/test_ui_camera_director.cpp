// Camera and centre elements, and the camera director over sets of camera elements: contexts per
// parent, cameras hidden until switched on, re-centring per display and per trigger, the active
// list with its "complete" walk, targets, and sets freed while the director knows them.
#include "ui/kt_ui_camera_director.h"
#include "kt_test_ui_system.h"

#include "base/app/kt_application_module.h"
#include "base/app/kt_igfx_system.h"
#include "support/kt_capture_log.h"
#include "ui/kt_ui_camera_element.h"
#include "ui/kt_ui_effect_nodes.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_menu_action_set.h"
#include "ui/kt_ui_renderer.h"
#include "ui/kt_ui_resolution.h"
#include "ui/kt_ui_simple_elements.h"

#include <cstdio>
#include <functional>

namespace {
constexpr uint32_t kCamera = KtUICameraElement::kTypeKey;
const char* const kDevices[4] = {"", "iPad", "iPhone4", "iPhone5"};  // resolution ids 1 to 3

// Writes every call the director makes, in order.
struct Listener final : KtIUICameraListener {
  void setFov(uint32_t slot, float fov) override { add("fov%u %g", slot, fov); }
  void setPosition(uint32_t slot, const KtVector4& p) override { add("pos%u %g", slot, p.x); }
  // The log keeps just the x of positions and look-at points, so a test that has to tell cameras
  // apart must place them at different x.
  void setLookAt(uint32_t slot, const KtVector4& p, const KtVector4& t) override { add("look%u %g>%g", slot, p.x, t.x); }
  // Attaching leaves no text in calls, so setListener does not disturb a later comparison with
  // take().
  void attachDirector(KtUICameraDirector* d) override { director = d; }
  void setBlendTime(float v) override { add("time %g", v); }
  void setBlendType(uint32_t v) override { add("type %u", v); }
  void setWobbleFactor(float v) override { add("wobble %g", v); }
  void setTweakFactor(float v) override { add("tweak %g", v); }
  void startBlend(KtUINodeBase*) override { add("start"); }
  void setThumbAxes(const KtVector4& a) override { add("thumb %g", a.x); }
  void setZoom(float z) override { add("zoom %g", z); }
  template <class... A>
  void add(const char* format, A... values) {
    char line[64];
    if constexpr (sizeof...(A) == 0) std::snprintf(line, sizeof line, "%s", format);
    else std::snprintf(line, sizeof line, format, values...);
    calls += (calls.empty() ? "" : ", ") + std::string(line);
  }
  // Hands over the calls and empties the log, so the next comparison sees what happened since this
  // one.
  std::string take() { return std::exchange(calls, std::string()); }
  std::string calls;
  KtUICameraDirector* director = nullptr;
};

// Hears the director's "complete" and answers its camera settings.
struct Probe final : KtUINodeBase {
  Probe(KtIUIServices* s, std::string* heard, const char* name) : KtUINodeBase(s, 0x424F5250u), log(heard), name(name) {}
  // Several probes can share one string, so heard shows who was signalled and in what order. A pin
  // other than "complete" is written as "?" and so fails the comparison.
  void handleSignal(const KtUIConnection& c, KtUINodeBase*, KtUINodeBase*, uint32_t) override {
    *log += std::string(log->empty() ? "" : " ") + name + "<" + (c.toPin == KtHash::djb2("complete") ? "complete" : "?");
  }
  const KtUICameraSettings* getCameraSettings() const override { return &settings; }
  // These numbers come back in the listener's text as time 2, type 3, wobble 0.5 and tweak 0.25.
  KtUICameraSettings settings{2.0f, 3, 0.5f, 0.25f};
  std::string* log;
  const char* name;
};

// An element whose bounds a test sets.
struct Boxed final : KtUIElementBase {
  Boxed(KtIUIServices* s, float x0, float x1) : KtUIElementBase(s), box{{x0, 0, 0, 1}, {x1, 1, 0, 1}} {}
  void getBounds(KtBox& out) const override { out = box; }
  KtBox box;
};

class UICameraDirector : public KtTestUISystem {
protected:
  // The resolution record is global state; a test that detected displays would otherwise pass its
  // result on to the next.
  ~UICameraDirector() override { KtUIResolution::reset(); }
  KtUICameraDirector& director() { return *ui->getCameraDirector(); }
  // A camera element of the set elementId for one resolution id (0: generic), at x = tx.
  KtUICameraElement* camera(uint32_t elementId, uint32_t resolutionId, float tx, float fov = 0.5f, float aspect = 1.5f) {
    Params params;
    if (resolutionId != 0) params.push_back({"eResolution.resID", kDevices[resolutionId]});
    KtUIElementBase* e = loadElement(kCamera, elementId, tx,
                                     {{"fov", f32(fov)}, {"aspect", f32(aspect)}, {"isortho", flag(false)}}, params);
    EXPECT_EQ(e->onLoaded(), 0);
    return static_cast<KtUICameraElement*>(e);
  }
  // The three per-resolution cameras of a set, at x = 1, 2, 3 with fov 0.1, 0.2, 0.3.
  void perResolutionSet(uint32_t elementId, KtUICameraElement* (&out)[3]) {
    for (uint32_t id = 1; id <= 3; ++id) out[id - 1] = camera(elementId, id, float(id), 0.1f * float(id), float(id));
  }
  KtUIElementSet* set(uint32_t elementId) { return ui->getSignalRouter()->findElementSet(elementId); }
  // Set ids in list order, from the oldest entry to the newest; a set that has two entries appears
  // twice.
  std::string listed() {
    std::string ids;
    for (uint32_t i = 0; i < director().getActiveCount(); ++i)
      ids += (ids.empty() ? "" : ",") + std::to_string(director().getActiveSet(i)->getElementId());
    return ids;
  }
  // Draws the element with the current resolution record.
  static void draw(KtUIElementBase& element) {
    KtUIDrawContext context;
    context.resolution = &KtUIResolution::record();
    element.draw(context);
  }
  static KtMatrix4 at(float x) {
    KtMatrix4 m;
    m.col[3].x = x;
    return m;
  }

  Listener listener;
  std::string heard;
};

// Displays as a graphics system reports them.
struct Displays final : KtIGfxSystem {
  [[nodiscard]] KtErrorCode initialise(const KtGfxSettings&) override { return 0; }
  [[nodiscard]] KtErrorCode shutdown() override { return 0; }
  [[nodiscard]] KtErrorCode update() override { return 0; }
  [[nodiscard]] KtErrorCode present() override { return 0; }
  void destroy() override {}
  bool getDisplaySize(uint32_t display, int32_t& width, int32_t& height) override {
    width = display == 0 ? 1920 : 1024;
    height = display == 0 ? 1080 : 768;
    return display < 2;
  }
};
} // namespace

// ---- camera elements ----

TEST_F(UICameraDirector, OnlyTheFirstCameraUnderAParentMakesAContext) {
  KtUIElementBase* parent = loadElement(KtUIGenericElement::kTypeKey, 1, 0, {});
  auto settings = [&] { return std::vector<Entry>{{"fov", f32(0.5f)}, {"aspect", f32(1.5f)}, {"isortho", flag(true)}}; };
  // The context is made by the first camera element loaded under the parent, and the parent's two
  // lookups lead to that element and its context.
  auto* first = static_cast<KtUICameraElement*>(loadElement(kCamera, 2, 0, settings(), {}, parent));
  auto* second = static_cast<KtUICameraElement*>(loadElement(kCamera, 3, 0, settings(), {}, parent));
  ASSERT_NE(first->getCameraHandle(), nullptr);
  EXPECT_TRUE(first->getCameraHandle()->orthographic);
  EXPECT_EQ(second->getCameraHandle(), nullptr) << "a second camera under one parent makes none";
  EXPECT_EQ(parent->findChildCameraHandle(), first->getCameraHandle());
  EXPECT_EQ(parent->findCameraChild(), first);
  EXPECT_FALSE(first->hasTarget());
}

TEST_F(UICameraDirector, ACameraIsHiddenUntilSwitchedOn) {
  auto* e = static_cast<KtUICameraElement*>(
      loadElement(kCamera, 5, 0, {{"fov", f32(1)}, {"aspect", f32(1)}, {"isortho", flag(false)}}));
  // Drawn with a mesh: an element with neither mesh nor children stays hidden (the base's rule).
  KtUIGeometryItem mesh;
  const KtUIGeometryItem* items[1] = {&mesh};
  e->setGeometry(items, 1);
  ASSERT_EQ(e->onLoaded(), 0);
  EXPECT_TRUE(e->isHidden()) << "hidden after loading";
  e->setActive(true);
  EXPECT_FALSE(e->isHidden());
  EXPECT_TRUE(e->isActive());
  // Active and hidden are two states. setActive acts on a change of the first, so a call that
  // repeats it does not undo a setHidden made in between.
  e->setHidden(true);  // whatever hid it since, a second switch-on changes nothing
  e->setActive(true);
  EXPECT_TRUE(e->isHidden());
  e->setActive(false);
  EXPECT_TRUE(e->isHidden());
  EXPECT_FALSE(e->isActive());
  // items and mesh are locals of this body, so the element drops its pointers to them before they
  // go.
  e->setGeometry(nullptr, 0);
}

TEST_F(UICameraDirector, ACameraDescriptionWithoutItsSettingsFailsWithTheLookupsCode) {
  const struct {
    const char* what;
    std::function<std::vector<Entry>()> entries;
    KtErrorCode code;
  } cases[] = {
      {"no fov", [&] { return std::vector<Entry>{{"aspect", f32(1)}, {"isortho", flag(false)}}; }, KtErr::kNoSuchEntry},
      {"no aspect", [&] { return std::vector<Entry>{{"fov", f32(1)}, {"isortho", flag(false)}}; }, KtErr::kNoSuchEntry},
      {"no isortho", [&] { return std::vector<Entry>{{"fov", f32(1)}, {"aspect", f32(1)}}; }, KtErr::kNoSuchEntry},
      {"fov a text",
       [&] { return std::vector<Entry>{{"fov", w.text("wide")}, {"aspect", f32(1)}, {"isortho", flag(false)}}; },
       KtErr::kMissingObject},
  };
  // A missing key and a key of the wrong type answer different codes, and in either case no camera
  // context is left on the element.
  for (const auto& c : cases) {
    KtErrorCode code = 0;
    KtUIElementBase* e = loadElement(kCamera, 9, 0, c.entries(), {}, nullptr, &code);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(e->getCameraHandle(), nullptr) << c.what;
  }
  // The matrix is given column by column: the last four numbers are col[3], so its y is 8. The key
  // is optional, as cameras in the other tests load without it.
  float target[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  const uint32_t targtrans = w.value("matrix4", target);
  auto* e = static_cast<KtUICameraElement*>(loadElement(
      kCamera, 9, 0, {{"fov", f32(1)}, {"aspect", f32(1)}, {"isortho", flag(false)}, {"targtrans", targtrans}}));
  EXPECT_TRUE(e->hasTarget());
  EXPECT_EQ(e->getTargetMatrix().col[3].y, 8.0f);
}

// ---- centre elements ----

TEST_F(UICameraDirector, ACentreElementMovesItsChildrenOntoItsOriginAlongItsAxes) {
  KtUICentreElement centre(&services);
  centre.setAxes(true, false, false);
  Boxed left(&services, 0, 5), right(&services, 0, 5);
  left.setLayoutMatrix(at(10), 0);
  right.setLayoutMatrix(at(25), 0);  // together x 10 to 30
  KtMatrix4 lifted = at(25);
  lifted.col[3].y = 4;
  right.setLayoutMatrix(lifted, 0);
  ASSERT_TRUE(centre.addChild(&left, &pool));
  ASSERT_TRUE(centre.addChild(&right, &pool));
  draw(centre);
  // On x the children's boxes together cover 10 to 30, with the middle at 20: 10 - 20 = -10 and 25
  // - 20 = 5. The children move as one and keep their distance of 15.
  EXPECT_EQ(left.getOwnLayoutMatrix(0).col[3].x, -10.0f);
  EXPECT_EQ(right.getOwnLayoutMatrix(0).col[3].x, 5.0f);
  EXPECT_EQ(right.getOwnLayoutMatrix(0).col[3].y, 4.0f) << "y is not a centred axis";
  EXPECT_TRUE(right.isBoundsDirty());
  // Without a node it re-centres in every draw.
  left.setLayoutMatrix(at(-4), 0);
  draw(centre);
  // left now covers -4 to 1 and right 5 to 10; the middle of -4 to 10 is 3, so they go to -7 and
  // 2.
  EXPECT_EQ(left.getOwnLayoutMatrix(0).col[3].x, -7.0f);
  EXPECT_EQ(right.getOwnLayoutMatrix(0).col[3].x, 2.0f);
  // Nothing with bounds among the shown children: nothing moves.
  left.box = right.box = KtBox{};
  draw(centre);
  EXPECT_EQ(left.getOwnLayoutMatrix(0).col[3].x, -7.0f);
  EXPECT_EQ(right.getOwnLayoutMatrix(0).col[3].x, 2.0f);
}

TEST_F(UICameraDirector, ATriggeredCentreElementReCentresInTheNextFiveDrawsThenStops) {
  // The centre node binds the element, so it no longer re-centres by itself.
  auto* owner = node<KtUICentre>("centre", 1, {{"elementId", u32(40)}});
  KtUIElementBase* loaded = loadElement(KtUICentreElement::kTypeKey, 40, 0, {{"centreX", flag(true)}});
  ASSERT_EQ(loaded->onLoaded(), 0);
  auto* centre = static_cast<KtUICentreElement*>(loaded);
  ASSERT_EQ(owner->getElement(0), centre);
  Boxed child(&services, -1, 1);
  ASSERT_TRUE(centre->addChild(&child, &pool));
  pin(owner, "trigger");
  EXPECT_EQ(centre->getTriggerFrames(), 5);
  std::vector<float> after;
  for (int i = 0; i < 7; ++i) {
    // The child is put off centre again before each draw, so 0 means that the draw re-centred it
    // and 2 that it did not. One trigger lasts for five draws.
    child.setLayoutMatrix(at(2), 0);
    draw(*centre);
    after.push_back(child.getOwnLayoutMatrix(0).col[3].x);
  }
  EXPECT_EQ(after, (std::vector<float>{0, 0, 0, 0, 0, 2, 2}));
  // Enabled through its node, it re-centres every draw again.
  pin(owner, "enable");
  update({owner}, 0.1f);
  EXPECT_TRUE(centre->isEnabled());
  draw(*centre);
  EXPECT_EQ(child.getOwnLayoutMatrix(0).col[3].x, 0.0f);
  // Taken apart here because child is a local and would be gone before the fixture cleans up.
  centre->unload();  // the child is the test's
  forget(centre);
  destroy(centre);
}

TEST_F(UICameraDirector, EachDisplayIsCentredApartWhenTheirClassesDiffer) {
  Displays displays;
  KtApplicationModule application;
  application.setGfxDevice(&displays);
  KtUIResolution::setApplication(&application);
  KtUIResolution::detect();
  // The slots run against the display numbers: slot 0 got display 1 (1024 by 768) and slot 1 got
  // display 0 (1920 by 1080).
  ASSERT_EQ(KtUIResolution::record().classOfSlot0, 0) << "the external 4:3 display";
  ASSERT_EQ(KtUIResolution::record().classOfSlot1, 2) << "the device's wide screen";
  KtUICentreElement centre(&services);
  centre.setAxes(true, false, false);
  Boxed a(&services, 0, 2), b(&services, 0, 2);
  for (Boxed* e : {&a, &b}) {
    e->setPass(true, true);  // 2D: a layout per display class
    ASSERT_EQ(e->onLoaded(), 0);
    ASSERT_TRUE(e->hasLayouts());
    ASSERT_TRUE(centre.addChild(e, &pool));
  }
  a.setLayoutMatrix(at(10), 0), b.setLayoutMatrix(at(20), 0);    // 10 to 22: centre 16
  a.setLayoutMatrix(at(100), 1), b.setLayoutMatrix(at(200), 1);  // 100 to 202: centre 151
  draw(centre);
  // Each layout is moved by its own middle: 10 - 16 and 20 - 16 in the first, 100 - 151 and 200 -
  // 151 in the second. One shared middle would leave at least one display off centre.
  EXPECT_EQ(a.getOwnLayoutMatrix(0).col[3].x, -6.0f);
  EXPECT_EQ(b.getOwnLayoutMatrix(0).col[3].x, 4.0f);
  EXPECT_EQ(a.getOwnLayoutMatrix(1).col[3].x, -51.0f);
  EXPECT_EQ(b.getOwnLayoutMatrix(1).col[3].x, 49.0f);
  // application and displays are locals, so the global pointer is cleared before they go.
  KtUIResolution::setApplication(nullptr);
}

// ---- the director ----

TEST_F(UICameraDirector, ActivatingTheNewestSetAgainChangesNothing) {
  camera(1, 0, 10);
  camera(2, 0, 20);
  Probe a(&services, &heard, "a");
  EXPECT_EQ(director().getActiveCount(), 0u);
  director().setListener(&listener);
  EXPECT_EQ(listener.director, &director());
  director().activate(1, &a);
  EXPECT_NE(listener.take(), "");
  director().activate(1, &a);
  EXPECT_EQ(listener.take(), "") << "the newest already";
  EXPECT_EQ(listed(), "1");
  director().activate(2, &a);
  director().activate(1, &a);
  // The check for a repeat looks at the newest entry: set 1 is in the list but not last, so it
  // gets a second entry.
  EXPECT_EQ(listed(), "1,2,1");
  // listener is a member of this fixture and is destroyed before the base fixture's members, so
  // the director has to let go of it first.
  director().setListener(nullptr);
}

TEST_F(UICameraDirector, AGenericCameraServesEverySlotAndPerResolutionCamerasEachTheirOwn) {
  KtUICameraElement* generic = camera(1, 0, 10, 0.5f, 2.0f);
  KtUICameraElement* own[3];
  perResolutionSet(2, own);
  Probe a(&services, &heard, "a");
  director().setListener(&listener);
  director().activate(1, &a);
  // The order matters: the three slots are filled first, then the blend is started, and the node's
  // settings follow. The look-at x is 0 because no target is set.
  EXPECT_EQ(listener.take(),
            "fov0 0.5, pos0 10, look0 10>0, fov1 0.5, pos1 10, look1 10>0, fov2 0.5, pos2 10, look2 10>0, "
            "start, time 2, type 3, wobble 0.5, tweak 0.25");
  EXPECT_TRUE(generic->isActive());
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(director().getAspect(k), 2.0f);
  director().activate(2, &a);
  listener.take();
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(director().getPosition(k).x, float(k + 1));
    EXPECT_FLOAT_EQ(director().getFov(k), 0.1f * float(k + 1));
    EXPECT_EQ(director().getAspect(k), float(k + 1));
    EXPECT_EQ(director().getPosition(k).w, 0.0f);
    EXPECT_TRUE(own[k]->isActive());
  }
  director().setListener(nullptr);
}

TEST_F(UICameraDirector, SetsWithIncompleteCamerasAreIgnored) {
  loadElement(KtUIGenericElement::kTypeKey, 3, 0, {})->onLoaded();  // not a camera
  camera(3, 1, 1);
  camera(3, 2, 2);  // resolution id 3 missing
  Probe a(&services, &heard, "a");
  director().setListener(&listener);
  // Set 3 has three elements, but one is no camera and resolution id 3 has none. Without a camera
  // for every slot the set is neither listed nor told to the listener.
  director().activate(3, &a);
  director().activate(99, &a);  // no such set
  EXPECT_EQ(director().getActiveCount(), 0u);
  EXPECT_EQ(listener.take(), "");
  director().setListener(nullptr);
}

TEST_F(UICameraDirector, ABlendCompleteSignalsEveryOlderNodeUpToItsOwn) {
  KtUICameraElement* cameras[3] = {camera(1, 0, 1), camera(2, 0, 2), camera(3, 0, 3)};
  Probe a(&services, &heard, "a"), b(&services, &heard, "b"), c(&services, &heard, "c"), stranger(&services, &heard, "x");
  director().activate(1, &a);
  director().activate(2, &b);
  director().activate(3, &c);
  // The node has to be found in the list before anything is signalled; otherwise a walk from the
  // oldest entry would run through the whole list.
  director().onBlendComplete(&stranger);
  EXPECT_EQ(heard, "") << "a node not listed changes nothing";
  EXPECT_EQ(listed(), "1,2,3");
  // The walk starts at the oldest entry and ends with b's own. Both nodes get "complete", both
  // entries go and their cameras are switched off; the newer set 3 stays.
  director().onBlendComplete(&b);
  EXPECT_EQ(heard, "a<complete b<complete");
  EXPECT_EQ(listed(), "3");
  EXPECT_FALSE(cameras[0]->isActive());
  EXPECT_FALSE(cameras[1]->isActive());
  EXPECT_TRUE(cameras[2]->isActive());
}

TEST_F(UICameraDirector, TargetsGiveTheLookAtPointAndReplaceEachOther) {
  camera(1, 0, 10);
  KtUICameraElement* first = camera(2, 0, 50);
  KtUICameraElement* second = camera(3, 0, 70);
  loadElement(KtUIGenericElement::kTypeKey, 4, 0, {})->onLoaded();
  Probe a(&services, &heard, "a");
  director().activate(1, &a);
  director().setListener(&listener);
  director().setTarget(2);
  // The positions still come from active set 1 at x 10, the look-at points from set 2 at x 50. A
  // new target starts no blend and sends no settings.
  EXPECT_EQ(listener.take(), "fov0 0.5, pos0 10, look0 10>50, fov1 0.5, pos1 10, look1 10>50, fov2 0.5, pos2 10, look2 10>50");
  EXPECT_TRUE(first->isActive());
  director().setTarget(3);
  listener.take();
  EXPECT_FALSE(first->isActive()) << "the old target's cameras go off";
  EXPECT_TRUE(second->isActive());
  EXPECT_EQ(director().getTarget(2).x, 70.0f);
  director().setTarget(4);  // not usable: recorded, nothing told
  EXPECT_EQ(director().getTargetSetId(), 4u);
  EXPECT_EQ(listener.take(), "");
  EXPECT_EQ(listed(), "1") << "targets leave the list alone";
  director().setListener(nullptr);
}

TEST_F(UICameraDirector, FreedSetsLeaveTheTargetAndEveryEntry) {
  KtUICameraElement* a = camera(1, 0, 1);
  KtUICameraElement* b = camera(2, 0, 2);
  KtUICameraElement* both = camera(3, 0, 3);
  Probe p(&services, &heard, "p");
  director().activate(1, &p);
  director().activate(2, &p);
  // Gives set 1 two entries, so that freeing it has to remove more than the first match.
  director().activate(1, &p);
  director().activate(3, &p);
  director().setTarget(3);
  director().setTarget(2);
  forget(b);
  destroy(b);  // its last user: the set is freed
  // Set 2 was target and list entry at once; both are cleared, and the target's id goes back to 0.
  EXPECT_EQ(director().getTargetSet(), nullptr);
  EXPECT_EQ(director().getTargetSetId(), 0u);
  EXPECT_EQ(listed(), "1,1,3");
  forget(a);
  destroy(a);
  EXPECT_EQ(listed(), "3");
  director().setTarget(3);  // now both target and listed
  forget(both);
  destroy(both);
  EXPECT_EQ(director().getActiveCount(), 0u) << "no entry outlives its set";
  EXPECT_EQ(director().getTargetSet(), nullptr);
  director().onBlendComplete(&p);
  // Freeing a set does not count as a finished blend: p was never signalled, and the empty list
  // leaves onBlendComplete nothing to do.
  EXPECT_EQ(heard, "");
}

TEST_F(UICameraDirector, WithoutAListenerSlotsAndCamerasStillChange) {
  KtUICameraElement* e = camera(1, 0, 6, 0.25f, 3.0f);
  // Before an activation the slots hold defaults: a field of view of pi / 4 and an aspect of 1.
  // The null node given to activate below is accepted too.
  EXPECT_FLOAT_EQ(director().getFov(0), 0.7853982f);
  EXPECT_EQ(director().getAspect(1), 1.0f);
  director().activate(1, nullptr);
  EXPECT_EQ(director().getPosition(2).x, 6.0f);
  EXPECT_EQ(director().getFov(1), 0.25f);
  EXPECT_TRUE(e->isActive());
}

TEST_F(UICameraDirector, EachScreensInputHandsTheCameraItsThumbAxesAndZoom) {
  director().setListener(&listener);
  KtUIFrameRecord frame;
  director().handOverInput(frame);
  EXPECT_EQ(listener.take(), "") << "no action set in the record";
  KtUIMenuActionSet actions(&pool, nullptr);
  frame.actions = &actions;
  director().handOverInput(frame);
  // A fresh action set carries no input, yet its zeros are still handed over, thumb axes before
  // zoom. Without an action set or a listener nothing is sent.
  EXPECT_EQ(listener.take(), "thumb 0, zoom 0");
  director().setListener(nullptr);
  director().handOverInput(frame);
  EXPECT_EQ(listener.take(), "");
}

TEST_F(UICameraDirector, AListThatCannotGrowAppliesTheSetAndSaysSo) {
  camera(1, 0, 1);
  camera(2, 0, 2);
  KtUICameraElement* e = camera(3, 0, 6);
  Probe a(&services, &heard, "a"), b(&services, &heard, "b");
  // Sets 1 and 2 alternate because activating the newest again adds no entry; a single id would
  // leave the list at one.
  for (uint32_t i = 0; i < KtUICameraDirector::kReservedEntries; ++i) director().activate(1 + i % 2, &a);
  ASSERT_EQ(director().getActiveCount(), KtUICameraDirector::kReservedEntries);
  KtCaptureLog captured;
  gate.failAt(0);  // the list's growth
  director().activate(3, &b);
  gate.failAt(KtFailingPool::kNever);
  EXPECT_EQ(director().getActiveCount(), KtUICameraDirector::kReservedEntries);
  EXPECT_TRUE(e->isActive()) << "applied without being listed";
  EXPECT_EQ(director().getPosition(0).x, 6.0f);
  EXPECT_TRUE(captured.contains("hears no \"complete\"")) << captured.text();
  // Set 3 was applied but has no entry, so b is not found and the entries of a stay unsignalled as
  // well.
  director().onBlendComplete(&b);
  EXPECT_EQ(heard, "") << "b is not listed";
}
