// Camera, camera target and camera control nodes with the director; the centre, group, fade,
// sound and animation nodes: their signals, the fade's reversals and its switch, sequences
// restarted, attributes that do not read, and the pins each node ignores.
#include "ui/kt_ui_camera_nodes.h"
#include "ui/kt_ui_effect_nodes.h"
#include "kt_test_ui_system.h"

#include "ui/kt_ui_camera_element.h"
#include "ui/kt_ui_element_override.h"
#include "ui/kt_ui_element_set.h"
#include "ui/kt_ui_simple_elements.h"

#include <functional>

namespace {
// Nodes are built from small records, driven with pin and update, and judged by the signals in the
// log together with the state they leave in the director, the element sets or the overrides. Time
// passes only through the seconds given to update, so the numbers in a test can be added up by
// hand.
class UIEffectNodes : public KtTestUISystem {
protected:
  // These are signal names that the tests expect to read as text in the log. "start2", "done1" and
  // "done2" are not built into a node: they come from the event commands of the sequences below.
  UIEffectNodes() {
    learn({"activated", "next", "complete", "fadedUp", "fadedDown", "start2", "done1", "done2"});
  }
  // The switch is static and outlives a single test. Restoring it in the destructor also covers a
  // test that ends early on a failed assertion.
  ~UIEffectNodes() override { KtUISystem::allowFading = true; }
  KtUICameraDirector& director() { return *ui->getCameraDirector(); }
  // A generic camera of the set elementId at x = tx.
  KtUICameraElement* camera(uint32_t elementId, float tx) {
    KtUIElementBase* e = loadElement(KtUICameraElement::kTypeKey, elementId, tx,
                                     {{"fov", f32(0.5f)}, {"aspect", f32(1)}, {"isortho", flag(false)}});
    // The element is completed here, so tests receive a camera that is ready for use. The cast
    // below is valid because the type key asked for this class.
    EXPECT_EQ(e->onLoaded(), 0);
    return static_cast<KtUICameraElement*>(e);
  }
  // A fade of fadeTime seconds over the element set 60, drawing with the override "glow".
  KtUIFade* fade(float fadeTime) {
    return node<KtUIFade>("fade", 1, {{"fadeTime", f32(fadeTime)}, {"override", w.text("glow")}, {"elementId", u32(60)}});
  }
  // The set's alpha, which keeps 16 bits of it (0.5 reads 32767 / 65535).
  float alpha() { return float(ui->getSignalRouter()->findElementSet(60)->getAlpha()) / 65535.0f; }
  // One unit of the 16-bit alpha, used as the tolerance. A fade at 0.5 reads 32767 / 65535, which
  // is half a unit too low and so within it.
  static constexpr float kStep = 1.0f / 65535.0f;
  // Loads an animation database of animId 77 with two sequences; its handle.
  uint32_t loadSequences() {
    auto command = [&](uint32_t id, const char* key, const char* value) {
      return w.dict({{"CommandId", u32(id)}, {"Parameters", w.dict({{key, w.text(value)}})}});
    };
    auto sequence = [&](uint32_t id, std::vector<uint32_t> commands) {
      return w.dict({{"SequenceId", u32(id)}, {"Commands", w.list(commands)}});
    };
    // Sequence 1 waits one second and then emits done1. Sequence 2 emits start2 at once, waits one
    // second and emits done2, so the log tells which of the two is running and how far it got.
    const uint32_t one = sequence(1, {command(KtUIAnimCommand::kWait, "Time", "1"),
                                      command(KtUIAnimCommand::kEvent, "EventPinId", "done1")});
    const uint32_t two = sequence(2, {command(KtUIAnimCommand::kEvent, "EventPinId", "start2"),
                                      command(KtUIAnimCommand::kWait, "Time", "1"),
                                      command(KtUIAnimCommand::kEvent, "EventPinId", "done2")});
    // The package is bound to this buffer, not to a temporary, so the image is a member and stays
    // alive while the database is in use.
    m_image = w.finish(w.dict({{"AnimId", u32(77)}, {"Sequences", w.list({one, two})}}));
    // A fresh writer takes over, so the node records a test writes afterwards do not mix with the
    // finished database image.
    w = KtValuePackageWriter();
    EXPECT_EQ(m_package.bind(m_image.data(), uint32_t(m_image.size())), 0);
    uint32_t handle = 0;
    EXPECT_EQ(ui->loadAnimationPackage(&m_package, &handle), 0);
    return handle;
  }

private:
  std::vector<uint8_t> m_image;
  KtValuePackage m_package;
};
} // namespace

// ---- camera nodes ----

TEST_F(UIEffectNodes, ACameraNodeActivatedTwiceInAFrameSaysNextOnceAtItsNextUpdate) {
  camera(10, 4);
  auto* cam = node<KtUICameraNode>("cam", 1, {{"elementId", u32(10)}});
  // Each activation emits its own activated, but both leave one pending next, which the following
  // update sends and clears. The second update therefore logs nothing.
  pin(cam, "activate");
  pin(cam, "activate");
  EXPECT_EQ(takeLog(), "cam>activated cam>activated");
  EXPECT_EQ(director().getActiveCount(), 1u) << "the newest set is not listed twice";
  EXPECT_EQ(director().getActiveNode(0), cam);
  update({cam}, 0.1f);
  EXPECT_EQ(takeLog(), "cam>next");
  update({cam}, 0.1f);
  EXPECT_EQ(takeLog(), "");
  // The director is told by hand that the blend has ended. That queues the signal and takes the
  // node off the active list, and the dispatch is needed before the log can show it.
  director().onBlendComplete(cam);
  ui->getSignalRouter()->dispatch();
  EXPECT_EQ(takeLog(), "cam>complete") << "the director's answer is passed on";
  EXPECT_EQ(director().getActiveCount(), 0u);
}

// The record holds the hash of the blend's name, not the name. A hash that matches none of the
// known names, here "bounce", falls back to 1, the same as "ease_in_out".
TEST_F(UIEffectNodes, BlendSettingsComeFromTheRecordAndBlendTypesFromTheirHashes) {
  const struct {
    const char* type;
    uint32_t blendType;
  } cases[] = {{"linear", 0}, {"ease_in_out", 1}, {"ease_in", 2}, {"ease_out", 3}, {"bounce", 1}};
  uint32_t id = 1;
  for (const auto& c : cases) {
    auto* cam = node<KtUICameraNode>("cam", id++,
                                     {{"blendType", u32(KtHash::djb2(c.type))}, {"blendTime", f32(0.5f)}, {"tweakFactor", f32(3)}});
    EXPECT_EQ(cam->getCameraSettings()->blendType, c.blendType) << c.type;
    EXPECT_EQ(cam->getCameraSettings()->blendTime, 0.5f);
    EXPECT_EQ(cam->getCameraSettings()->wobbleFactor, 1.0f) << "absent: the default";
    EXPECT_EQ(cam->getCameraSettings()->tweakFactor, 3.0f);
  }
  auto* control = node<KtUICameraControlNode>("control", 9,
                                              {{"blendType", u32(KtHash::djb2("ease_out"))}, {"wobbleFactor", f32(5)}});
  // The record gives a wobble of 5, yet the setting stays at its default of 1, while the blend
  // type from the same record is taken over.
  EXPECT_EQ(control->getCameraSettings()->blendType, 3u);
  EXPECT_EQ(control->getCameraSettings()->wobbleFactor, 1.0f) << "the control node reads only time and type";
  auto* target = node<KtUICameraTargetNode>("target", 10);
  EXPECT_EQ(target->getCameraSettings(), nullptr);
}

TEST_F(UIEffectNodes, TargetAndControlNodesDriveTheDirectorAndSayNext) {
  camera(10, 4);
  KtUICameraElement* looked = camera(11, 8);
  auto* target = node<KtUICameraTargetNode>("target", 1, {{"elementId", u32(11)}});
  auto* control = node<KtUICameraControlNode>("control", 2);
  // A target node says next at once, with no update in between, unlike the camera node, which
  // waits for its next one.
  pin(target, "activate");
  EXPECT_EQ(takeLog(), "target>next");
  EXPECT_EQ(director().getTargetSetId(), 11u);
  EXPECT_TRUE(looked->isActive());
  // The control node has no element set in its record. The set comes with the pin, so one node can
  // activate any camera it is told to, and it is the control node that the director lists.
  pin(control, "activateCamera", {{"elementId", 10}});
  EXPECT_EQ(takeLog(), "control>next");
  ASSERT_EQ(director().getActiveCount(), 1u);
  EXPECT_EQ(director().getActiveNode(0), control);
  pin(control, "activateTarget", {{"elementId", 10}});
  EXPECT_EQ(director().getTargetSetId(), 10u);
  // Moving the target from set 11 to set 10 also switches the old target's element off.
  EXPECT_FALSE(looked->isActive());
  takeLog();
  // Without the attribute the pin does nothing, and says so with 22.
  for (auto attributes : {std::vector<std::pair<const char*, uint32_t>>{}, {{"other", 10}}}) {
    // A new scope for each pass, so the code checked below comes from this pin and not from the
    // pass before. The target must still be set 10 afterwards.
    KtErrorScope scope;
    pin(control, "activateTarget", attributes);
    EXPECT_EQ(scope.code, KtErr::kInvalid);
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(director().getTargetSetId(), 10u);
  }
  // The director's "complete" carries no attributes and still comes through.
  director().onBlendComplete(control);
  ui->getSignalRouter()->dispatch();
  EXPECT_EQ(takeLog(), "control>complete");
}

TEST_F(UIEffectNodes, AFreedCameraNodeLeavesTheDirectorsList) {
  camera(10, 4);
  auto* cam = node<KtUICameraNode>("cam", 1, {{"elementId", u32(10)}});
  pin(cam, "activate");
  ASSERT_EQ(director().getActiveCount(), 1u);
  // Shutdown must remove the node from the director, which would otherwise keep a pointer to it
  // and report the end of a blend to freed memory.
  cam->shutdown();
  EXPECT_EQ(director().getActiveCount(), 0u) << "no \"complete\" may reach a node that is gone";
}

// ---- fade ----

TEST_F(UIEffectNodes, AFadeDownHalfwayThroughAFadeUpReversesFromWhereItStands) {
  // The override is registered before the fade is made. The fade finds it by name and changes its
  // alpha along with that of the set.
  KtUIElementOverride glow;
  (void)ui->getOverrides().setOverride("glow", glow);
  KtUIFade* f = fade(2.0f);
  EXPECT_EQ(f->getElapsed(), 2.0f) << "fully up after loading";
  EXPECT_EQ(ui->getSignalRouter()->findElementSet(60)->getNode(), nullptr) << "the fade never claims its set";
  pin(f, "fadeDown");
  // One update as long as the whole fade time brings it to the bottom, giving the next fade up a
  // known start at 0.
  update({f}, 2.0f);
  EXPECT_EQ(takeLog(), "fade>fadedDown");
  pin(f, "fadeUp");
  EXPECT_EQ(alpha(), 0.0f);
  // One second of a two-second fade gives 0.5. Turning round there keeps that alpha and needs just
  // the one second already spent: 0.5 s later it is 0.25, and after another 0.5 s it is 0 and
  // fadedDown is emitted.
  update({f}, 1.0f);
  EXPECT_NEAR(alpha(), 0.5f, kStep);
  pin(f, "fadeDown");
  EXPECT_NEAR(alpha(), 0.5f, kStep) << "continues from 0.5";
  update({f}, 0.5f);
  EXPECT_NEAR(alpha(), 0.25f, kStep);
  EXPECT_EQ(takeLog(), "");
  update({f}, 0.5f);
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_EQ(takeLog(), "fade>fadedDown");
  const KtUIElementOverride* record = ui->getOverrides().findOverride(KtHash::djb2("glow"));
  // The flag tells that the record's alpha is in effect. Without it the value 0 checked next would
  // say nothing about what is drawn.
  EXPECT_NE(record->flags & KtUIElementOverride::kAlpha, 0);
  EXPECT_EQ(record->alpha, 0.0f) << "the override fades beside the set";
  update({f}, 1.0f);
  EXPECT_EQ(takeLog(), "") << "a finished fade rests";
}

TEST_F(UIEffectNodes, FadePinsTable) {
  struct Case {
    const char* what;
    float fadeTime;
    bool fading;
    std::vector<const char*> pins;
    // The log of a row covers the pins and this update together. In the first row 0.5 s of a 2 s
    // fade gives alpha 0.25 and no signal yet.
    float dt;  // one update after the pins
    float alpha;
    const char* log;
  };
  const Case cases[] = {
      {"fadeUp when fully up restarts from 0", 2.0f, true, {"fadeUp"}, 0.5f, 0.25f, ""},
      {"a second fadeDown leaves the running one alone", 2.0f, true, {"fadeDown", "fadeDown"}, 1.0f, 0.5f, ""},
      {"fading off: a pin ends its fade at once", 2.0f, false, {"fadeDown"}, 1.0f, 0.0f, "fade>fadedDown"},
      {"fading off: and so does the reversal", 2.0f, false, {"fadeDown", "fadeUp"}, 1.0f, 1.0f,
       "fade>fadedDown fade>fadedUp"},
      {"no fade time: down at once", 0.0f, true, {"fadeDown"}, 1.0f, 0.0f, "fade>fadedDown"},
      {"no fade time: up at once", 0.0f, true, {"fadeDown", "fadeUp"}, 1.0f, 1.0f, "fade>fadedDown fade>fadedUp"},
      {"a negative time: at its end at once", -1.0f, true, {"fadeDown"}, 0.1f, 0.0f, "fade>fadedDown"},
  };
  uint32_t id = 1;
  for (const Case& c : cases) {
    // The switch is set before the node is built, so loading, pins and update all run under the
    // same setting.
    KtUISystem::allowFading = c.fading;
    auto* f = node<KtUIFade>("fade", id++, {{"fadeTime", f32(c.fadeTime)}, {"elementId", u32(60)}});
    for (const char* p : c.pins) pin(f, p);
    update({f}, c.dt);
    EXPECT_NEAR(alpha(), c.alpha, kStep) << c.what;
    EXPECT_EQ(takeLog(), c.log) << c.what;
    f->shutdown();  // the next case's fade takes the set
  }
}

// ---- centre, group, sound ----

TEST_F(UIEffectNodes, ACentreNodeDrivesOnlyACentreElement) {
  // Only "centreY" is set in the record, so the element centres on y (1) and leaves x alone (0).
  KtUIElementBase* e = loadElement(KtUICentreElement::kTypeKey, 40, 0, {{"centreY", flag(true)}});
  ASSERT_EQ(e->onLoaded(), 0);
  auto* centre = static_cast<KtUICentreElement*>(e);
  EXPECT_EQ(centre->getAxes().y, 1.0f);
  EXPECT_EQ(centre->getAxes().x, 0.0f);
  auto* owner = node<KtUICentre>("centre", 1, {{"elementId", u32(40)}, {"enabled", flag(true)}});
  // The node hands its enabled state to the element during update, so the tests run one before
  // they look at the element. "trigger" is different: it sets the element's frame count at once.
  update({owner}, 0.1f);
  EXPECT_TRUE(centre->isEnabled()) << "\"enabled\" is the continuous re-centring";
  pin(owner, "disable");
  update({owner}, 0.1f);
  EXPECT_FALSE(centre->isEnabled());
  EXPECT_TRUE(owner->isActive()) << "\"disable\" is not the base's";
  pin(owner, "trigger");
  EXPECT_EQ(centre->getTriggerFrames(), 5);
  // Over an element of another kind every pin is ignored.
  loadElement(KtUIGenericElement::kTypeKey, 41, 0, {})->onLoaded();
  auto* other = node<KtUICentre>("other", 2, {{"elementId", u32(41)}});
  pin(other, "enable");
  EXPECT_FALSE(other->isCentringEnabled());
}

// The layout name is translated into the navigation kind. A group without the key answers 2, the
// same as "grid", which the row with a null layout checks by leaving the key out of the record.
TEST_F(UIEffectNodes, AGroupAnswersItsLayoutAsItsNavigationKind) {
  const struct {
    const char* layout;
    uint32_t kind;
  } cases[] = {{"any", 0}, {"single_line", 1}, {"grid", 2}, {nullptr, 2}};
  uint32_t id = 1;
  for (const auto& c : cases) {
    std::vector<Entry> extra;
    if (c.layout != nullptr) extra.push_back({"layout", w.text(c.layout)});
    auto* group = node<KtUIGroup>("group", id++, extra);
    EXPECT_EQ(group->getNavKind(), c.kind) << (c.layout != nullptr ? c.layout : "no key");
  }
}

TEST_F(UIEffectNodes, ASoundNodeReadsItsEventAndReportsABadAttribute) {
  auto* sound = node<KtUISoundNode>("sound", 1);
  pin(sound, "triggerSoundEvent", {{"soundEventId", 1234}});
  EXPECT_EQ(sound->getLastSoundEvent(), 1234u);
  KtErrorScope scope;
  // The same pin without its attribute records kInvalid and keeps the last event, 1234, so a bad
  // signal cannot replace it with a made-up id.
  pin(sound, "triggerSoundEvent");
  EXPECT_EQ(scope.code, KtErr::kInvalid);
  EXPECT_EQ(sound->getLastSoundEvent(), 1234u);
}

TEST_F(UIEffectNodes, NodesThatReplaceTheBaseReactionIgnoreTheCommonPins) {
  camera(10, 0);
  loadElement(KtUICentreElement::kTypeKey, 40, 0, {})->onLoaded();
  // These classes handle signals themselves and do not pass unknown pins to the base. Adding a
  // node class of this sort means adding it here as well.
  const std::vector<KtUINodeBase*> nodes = {
      node<KtUICameraNode>("cam", 1, {{"elementId", u32(10)}}), node<KtUICameraTargetNode>("target", 2),
      node<KtUICameraControlNode>("control", 3), node<KtUICentre>("centre", 4, {{"elementId", u32(40)}}),
      node<KtUISoundNode>("sound", 5), node<KtUIXAnimNode>("anim", 6)};
  for (KtUINodeBase* n : nodes) {
    // The centre node has a "disable" of its own, which stops its centring, but as with the others
    // it must leave the node active.
    for (const char* common : {"hide", "disable", "focus", "highlight"}) pin(n, common);
    EXPECT_TRUE(n->isShown()) << n->getClassName();
    EXPECT_TRUE(n->isActive()) << n->getClassName();
    EXPECT_FALSE(n->isHighlighted()) << n->getClassName();
  }
  EXPECT_EQ(takeLog(), "");
  // The fade and the group are controls: the common pins work on them.
  auto* f = fade(1.0f);
  pin(f, "hide");
  EXPECT_FALSE(f->isShown());
}

// ---- animation ----

TEST_F(UIEffectNodes, StartSequenceRestartsFromTheNewSequencesFirstCommand) {
  loadSequences();
  auto* anim = node<KtUIXAnimNode>("anim", 1, {{"xAnimAsset", u32(77)}});
  // Sequence 1 has used 0.5 s of its one-second wait when sequence 2 replaces it, so its done1
  // would still be due if the restart did not drop its commands.
  pin(anim, "startSequence", {{"sequenceId", 1}});
  EXPECT_EQ(anim->sequenceIndex, 0);
  update({anim}, 0.5f);
  pin(anim, "startSequence", {{"sequenceId", 2}});
  EXPECT_EQ(takeLog(), "anim>start2") << "the new sequence's first command at once";
  update({anim}, 0.6f);  // the event is done; the wait starts
  update({anim}, 0.5f);
  EXPECT_EQ(takeLog(), "") << "sequence 1's wait, which would have ended by now, is gone with it";
  // The wait began with the 0.6 s update, which was spent on finishing the event. Two updates of
  // 0.5 s then make up the full second, and done2 follows.
  update({anim}, 0.5f);
  EXPECT_EQ(takeLog(), "anim>done2");
  update({anim}, 0.1f);
  EXPECT_EQ(anim->sequenceIndex, -1) << "ended after its last command";
  // A refresh stops a running sequence.
  pin(anim, "startSequence", {{"sequenceId", 1}});
  // Two seconds would be enough for sequence 1 to finish its wait and emit done1, so an empty log
  // shows that it was stopped.
  anim->refreshText();
  update({anim}, 2.0f);
  EXPECT_EQ(takeLog(), "");
}

TEST_F(UIEffectNodes, UnloadingTheAnimationStopsItsRunningSequence) {
  const uint32_t handle = loadSequences();
  auto* anim = node<KtUIXAnimNode>("anim", 1, {{"xAnimAsset", u32(77)}});
  pin(anim, "startSequence", {{"sequenceId", 1}});
  // The unload happens while the sequence is waiting. The node must drop it without touching the
  // commands, and its index is back at -1 after the next update.
  ui->unloadAnimationPackage(handle);
  update({anim}, 2.0f);
  EXPECT_EQ(anim->sequenceIndex, -1) << "its commands went with the database";
  EXPECT_EQ(takeLog(), "");
}

// An unknown animation or sequence id is ignored without an error, while a pin that lacks
// "sequenceId" records kInvalid. In these cases the index stays -1 and a long update emits
// nothing.
TEST_F(UIEffectNodes, AnAnimationNodeWithoutItsAnimationSequenceOrAttributeRunsNothing) {
  loadSequences();
  struct Case {
    const char* what;
    uint32_t asset;
    std::vector<std::pair<const char*, uint32_t>> attributes;
    KtErrorCode recorded;
  };
  const Case cases[] = {{"no such animation", 5, {{"sequenceId", 1}}, 0},
                        {"no such sequence", 77, {{"sequenceId", 9}}, 0},
                        {"no attribute", 77, {}, KtErr::kInvalid},
                        {"the attribute of another name", 77, {{"sequence", 1}}, KtErr::kInvalid}};
  uint32_t id = 1;
  for (const Case& c : cases) {
    auto* anim = node<KtUIXAnimNode>("anim", id++, {{"xAnimAsset", u32(c.asset)}});
    // The scope opens after the node is built, so an error code seen here comes from the pin and
    // not from loading.
    KtErrorScope scope;
    pin(anim, "startSequence", c.attributes);
    EXPECT_EQ(scope.code, c.recorded) << c.what;
    EXPECT_EQ(anim->sequenceIndex, -1) << c.what;
    update({anim}, 2.0f);
    EXPECT_EQ(takeLog(), "") << c.what;
  }
}
