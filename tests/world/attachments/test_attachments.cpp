// The attachment hierarchy: levels and indices, re-parenting, detaching, points, and tables
// that stay whole when they cannot grow.
#include "world/render/kt_render_fixture.h"

#include "base/app/kt_frame_time.h"
#include "base/debug/kt_debug_text.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/attachments/kt_attachment_component.h"
#include "world/attachments/kt_attachment_hierarchy.h"
#include "world/attachments/kt_attachment_system_module.h"
#include "world/kt_world_object_store.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <vector>

namespace {

// A world object with one listening child that writes what it hears into the journal.
struct Object {
  KtWorldObjectComponent root;
  KtTestListener listener;
  // The root's child list points into this array, so the object must stay where it was built; a
  // copy would still point at the first one's children.
  KtGameComponent* kids[2] = {&listener, nullptr};
  explicit Object(const char* name, float x = 0.0f) {
    root.name = KtShortName(name);
    listener.name = KtShortName(name);
    root.children = kids;
    root.childCount = 1;
    root.transform.col[3].x = x;
  }
  // Members are destroyed in reverse order, so the array and the listener are gone before the
  // root. Cutting the link first keeps the root from ending with a pointer to a dead child.
  ~Object() {
    root.children = nullptr;
    root.childCount = 0;
  }
};

// Parents by index and the level ends, as one text.
std::string shape(KtAttachmentHierarchy& h) {
  // "-1 0 1 | 0 1 2" is a chain of three: node 0 has no parent, node 1 hangs from 0 and node 2
  // from 1. A level end is the index of the last node on that level, not one past it.
  std::string out;
  for (uint32_t i = 0; i < h.getNodeCount(); ++i) out += std::to_string(h.getNode(i)->parent) + " ";
  out += "|";
  for (uint32_t l = 0; l < h.getLevelCount(); ++l) out += " " + std::to_string(h.getLevelEnd(l));
  return out;
}

// The x offsets 1, 2 and 4 add up to a different sum for each chain, so a world x tells which
// parents took part: 3 is A and B, 5 is A and C, 7 is all three.
class Attachments : public KtWorldTest {
protected:
  // the objects outlive the hierarchy, which tells them their transforms when it goes
  Object a{"A", 1.0f}, b{"B", 2.0f}, c{"C", 4.0f};
  KtAttachmentHierarchy h{&pool()};
};

TEST_F(Attachments, AttachingBuildsLevelsAndDetachingBReleasesAllThree) {
  // The parent comes first, then the child. Without a point the child hangs from the parent's own
  // transform.
  ASSERT_EQ(h.attach(&a.root, &b.root, nullptr), 0);
  EXPECT_EQ(a.root.attachmentIndex, 0);
  EXPECT_EQ(b.root.attachmentIndex, 1);
  EXPECT_EQ(shape(h), "-1 0 | 0 1");
  ASSERT_EQ(h.attach(&b.root, &c.root, nullptr), 0);
  EXPECT_EQ(shape(h), "-1 0 1 | 0 1 2");
  // World transforms are read only after an update. It multiplies down the levels, here 1 + 2 + 4
  // = 7, and tells the listeners the result.
  ASSERT_EQ(h.updateAll(), 0);
  EXPECT_EQ(h.getNode(2)->worldTransform.col[3].x, 7.0f) << "A, then B, then C";
  ASSERT_FALSE(c.listener.heard.empty());
  EXPECT_EQ(c.listener.heard.back().col[3].x, 7.0f);
  // Cleared so that the lists hold just what the detach sends.
  a.listener.heard.clear();
  b.listener.heard.clear();
  c.listener.heard.clear();
  // Taking B out leaves A a root without children and C a leaf without a parent. Neither has a
  // reason to keep a node, so the tables end up empty, and each object hears its own transform
  // exactly once.
  ASSERT_EQ(h.detachObject(&b.root), 0);
  EXPECT_EQ(h.getNodeCount(), 0u);
  EXPECT_EQ(h.getLevelCount(), 0u);
  for (Object* o : {&a, &b, &c}) {
    EXPECT_EQ(o->root.attachmentIndex, -1);
    ASSERT_EQ(o->listener.heard.size(), 1u) << o->root.name.text;
    EXPECT_EQ(o->listener.heard[0].col[3].x, o->root.transform.col[3].x) << "its own transform";
  }
}

TEST_F(Attachments, ACycleAndInvalidDetachesAnswerOne) {
  ASSERT_EQ(h.attach(&a.root, &b.root, nullptr), 0);
  ASSERT_EQ(h.attach(&b.root, &c.root, nullptr), 0);
  KtCaptureLog log;
  // A refused call must leave the tables as they were, so the shape is compared before and after.
  const std::string before = shape(h);
  // C already hangs below A through B, so putting A under C would close a ring. An object under
  // itself is the shortest such ring.
  EXPECT_EQ(h.attach(&c.root, &a.root, nullptr), KtErr::kNotAllowed);
  EXPECT_EQ(h.attach(&a.root, &a.root, nullptr), KtErr::kNotAllowed);
  EXPECT_EQ(shape(h), before);
  Object never("N");
  // Three different refusals: an object that was never attached, a root, which has no parent to
  // let go of, and null, which has an error code of its own.
  EXPECT_EQ(h.detachObject(&never.root), KtErr::kNotAllowed);
  EXPECT_EQ(h.detachObject(&a.root), KtErr::kNotAllowed) << "a root";
  EXPECT_EQ(h.detachObject(nullptr), KtErr::kMissingObject);
}

TEST_F(Attachments, ReparentingMovesTheSubtreeAndDropsALonelyRoot) {
  Object d("D");
  ASSERT_EQ(h.attach(&a.root, &b.root, nullptr), 0);
  ASSERT_EQ(h.attach(&b.root, &c.root, nullptr), 0);
  // B already has a parent, so this moves it and brings C along. The shape is the same chain as
  // before with D in the place of A, which is why the parent of C is checked by object as well.
  ASSERT_EQ(h.attach(&d.root, &b.root, nullptr), 0);
  EXPECT_EQ(a.root.attachmentIndex, -1) << "A was left a root without children";
  EXPECT_EQ(shape(h), "-1 0 1 | 0 1 2");
  EXPECT_EQ(h.getNode(static_cast<uint32_t>(c.root.attachmentIndex))->getParentNode()->object, &b.root);
  // a child with children becomes a root when its parent goes
  ASSERT_EQ(h.detachObject(&b.root), 0);
  EXPECT_EQ(c.root.attachmentIndex, -1) << "C was a leaf";
  // D is a local, while the hierarchy belongs to the fixture and outlives it. No node may still
  // name D when the test returns.
  h.detachAll();
}

// A root that leaves the world takes its node with it: a child with children becomes a root, a
// leaf child lets go, and nothing names the object any more.
TEST_F(Attachments, ARootLeavingTheWorldLeavesNoNodeBehind) {
  Object d("D");
  ASSERT_EQ(h.attach(&a.root, &b.root, nullptr), 0);
  ASSERT_EQ(h.attach(&b.root, &c.root, nullptr), 0);
  ASSERT_EQ(h.attach(&a.root, &d.root, nullptr), 0);
  KtWorldObjectRecord record;
  record.root = &a.root;
  // detach() and remove() differ on a root: the first refuses it, the second takes the node out
  // and sorts out the children.
  EXPECT_EQ(h.detach(&record), KtErr::kNotAllowed) << "detaching a root is refused";
  ASSERT_EQ(h.remove(&record), 0);
  EXPECT_EQ(a.root.attachmentIndex, -1);
  EXPECT_EQ(d.root.attachmentIndex, -1) << "D was a leaf";
  // The nodes are renumbered: B moves to index 0 as a root and C to 1. An index read before the
  // call is stale, so the next line takes it from the object again.
  EXPECT_EQ(shape(h), "-1 0 | 0 1") << "B and C stay together";
  EXPECT_EQ(h.getNode(static_cast<uint32_t>(c.root.attachmentIndex))->getParentNode()->object, &b.root);
  EXPECT_EQ(h.remove(&record), KtErr::kNotAllowed) << "no longer in the hierarchy";
  KtWorldObjectRecord child;
  child.root = &c.root;
  // C is attached, so here remove() works like a detach. B is then a root without children and
  // goes too, which leaves no nodes.
  ASSERT_EQ(h.remove(&child), 0) << "an attached object detaches";
  EXPECT_EQ(h.getNodeCount(), 0u);
  record.root = nullptr;
  child.root = nullptr;
}

// Covers a fixed offset, a bone and a bone that does not exist. The parent is A at x = 1 each
// time, so B ends at 1 + 2 = 3 and C at 1 + 4 = 5, and anything on y or z comes from the point.
TEST_F(Attachments, PointsOfEachKindPlaceTheChild) {
  KtAttachmentPointRegistry& registry = h.points();
  KtAttachmentComponent points(&registry);
  KtComponentInitContext* def = makeDefinition("o", "T", 1);
  KtComponentAssetResolver resolver(nullptr);
  ASSERT_EQ(points.initialise(*def, resolver), 0);
  KtMatrix4 up;
  up.col[3].y = 1.0f;
  ASSERT_EQ(points.addOffsetPoint("top", up), 0);
  KtSkeletonInstance skeleton(&pool());
  static const char* const names[] = {"hip"};
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{1, names, nullptr, nullptr}), 0);
  KtSkeletonPose pose(&pool());
  ASSERT_EQ(pose.bind(&skeleton), 0);
  pose.resetToBindPose();
  // The order counts: the reset would wipe the offset if it came later, and the bone point sees
  // the offset only once the world matrices have been updated.
  pose.getLocalTransforms()[0].translation = KtVector3{0, 0, 5, 0};
  pose.updateWorldMatrices();
  ASSERT_EQ(points.addBonePoint("hip", &pose, "hip"), 0);
  KtCaptureLog log;
  // The call reports the missing bone but still adds the point, so an error here does not mean
  // that the name is free.
  EXPECT_EQ(points.addBonePoint("nobone", &pose, "knee"), KtErr::kMissingObject);
  EXPECT_EQ(points.getPointCount(), 3u) << "the point is kept with bone -1";
  ASSERT_EQ(h.attach(&a.root, &b.root, points.findPoint("top")), 0);
  ASSERT_EQ(h.attach(&a.root, &c.root, points.findPoint("nobone")), 0);
  ASSERT_EQ(h.updateAll(), 0);
  const KtMatrix4& wb = h.getNode(static_cast<uint32_t>(b.root.attachmentIndex))->worldTransform;
  EXPECT_EQ(wb.col[3].x, 3.0f);
  EXPECT_EQ(wb.col[3].y, 1.0f);
  const KtMatrix4& wc = h.getNode(static_cast<uint32_t>(c.root.attachmentIndex))->worldTransform;
  EXPECT_EQ(wc.col[3].x, 5.0f) << "a missing bone hangs from the identity";
  // C already hangs from A. Attaching it to the same parent again is allowed and swaps the point
  // it uses.
  ASSERT_EQ(h.attach(&a.root, &c.root, points.findPoint("hip")), 0);
  ASSERT_EQ(h.updateAll(), 0);
  EXPECT_EQ(h.getNode(static_cast<uint32_t>(c.root.attachmentIndex))->worldTransform.col[3].z, 5.0f);
  // The points belong to a local component, so the nodes placed by them are released before it
  // goes.
  h.detachAll();
}

TEST_F(Attachments, AHierarchyThatCannotGrowStaysWhole) {
  // Each round moves the failure to a later allocation, so growth is interrupted at a different
  // step each time. Late rounds may get through without an error, and both results are accepted.
  for (int64_t n = 0; n < 12; ++n) {
    KtFailingPool failing(pool());
    failing.failAt(n);
    Object p("P"), q("Q"), r("R");
    {
      // The inner scope ends the hierarchy before the live blocks are counted, so a block it
      // failed to give back shows up below.
      KtAttachmentHierarchy small(&failing);
      const KtErrorCode first = small.attach(&p.root, &q.root, nullptr);
      // The second attach is tried only if the first worked. Otherwise it takes over the first
      // error, so a success in "second" means that both went through.
      const KtErrorCode second = first == 0 ? small.attach(&q.root, &r.root, nullptr) : first;
      EXPECT_TRUE(first == 0 || first == KtErr::kNoMemory) << n;
      EXPECT_TRUE(second == 0 || second == KtErr::kNoMemory) << n;
      // every node's object knows its index, every parent lies one level up
      for (uint32_t i = 0; i < small.getNodeCount(); ++i) {
        const KtAttachmentNode* node = small.getNode(i);
        EXPECT_EQ(node->object->attachmentIndex, static_cast<int32_t>(i)) << n;
        if (node->parent >= 0) {
          // Parents come before their children in the table, also after a failed attach.
          EXPECT_LT(node->parent, static_cast<int32_t>(i)) << n;
        }
      }
      if (second == 0) {
        EXPECT_EQ(shape(small), "-1 0 1 | 0 1 2") << n;
      }
    }
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
  }
}

TEST_F(Attachments, CreatePointReadsOffsetWords) {
  KtAttachmentSystemModule module;
  ASSERT_EQ(module.initialiseWith(&pool(), &defs, nullptr), 0);
  // Declared after the module, so the component is destroyed before the module whose registry it
  // uses.
  KtAttachmentComponent points(&module.getHierarchy()->points());
  KtComponentAssetResolver resolver(nullptr);
  ASSERT_EQ(points.initialise(*makeDefinition("o", "T", 1), resolver), 0);
  KtGameComponent* kids[] = {&points};
  KtWorldObjectComponent root;
  root.children = kids;
  root.childCount = 1;
  KtWorldObjectRecord record;
  record.root = &root;
  // The first word is skipped, "o" asks for an offset and "t" takes three numbers, here y = 1. The
  // module finds the component through the children of the record's root.
  ASSERT_EQ(module.createPoint(&record, "top", "x o t 0 1 0"), 0);
  ASSERT_NE(points.findPoint("top"), nullptr);
  KtMatrix4 m;
  points.findPoint("top")->getTransform(m);
  EXPECT_EQ(m.col[3].x, 0.0f);
  EXPECT_EQ(m.col[3].y, 1.0f);
  EXPECT_EQ(module.createPoint(&record, "top", "x o t 0 2 0"), KtErr::kNotAllowed) << "the name is taken";
  // One bad word drops all three numbers, but the point is still made, with no translation.
  ASSERT_EQ(module.createPoint(&record, "bad", "x o t 0 y 0"), 0);
  points.findPoint("bad")->getTransform(m);
  EXPECT_EQ(m.col[3].y, 0.0f) << "a word that is no number leaves the triple out";
  // Skipping the first word uses up the "o", and without it no point is made. The call still
  // answers 0, so success alone does not prove that the point exists.
  ASSERT_EQ(module.createPoint(&record, "none", "o t 1 1 1"), 0) << "the first word is skipped";
  EXPECT_EQ(points.findPoint("none"), nullptr);
  root.children = nullptr;
  root.childCount = 0;
  record.root = nullptr;
}

TEST_F(Attachments, ARecordsAttachmentComponentIsFoundOnItsRootOrRecordsOne) {
  KtAttachmentComponent points(&h.points());
  KtComponentAssetResolver resolver(nullptr);
  ASSERT_EQ(points.initialise(*makeDefinition("o", "T", 1), resolver), 0);
  KtGameComponent* kids[] = {&points};
  KtWorldObjectRecord with;
  with.root = &a.root;
  // The child count is already 1 from the Object constructor, so swapping the array is enough.
  a.root.children = kids;
  EXPECT_EQ(KtAttachmentHierarchy::findAttachmentComponent(&with), &points);
  // The array above is local while A belongs to the fixture, so the link has to be put back before
  // the test ends. It also sets up the next case, since the listener is no attachment component.
  a.root.children = a.kids;
  KtErrorScope scope;
  EXPECT_EQ(KtAttachmentHierarchy::findAttachmentComponent(&with), nullptr) << "the object has none";
  EXPECT_EQ(scope.code, KtErr::kNotAllowed);
  KtWorldObjectRecord empty;
  EXPECT_EQ(KtAttachmentHierarchy::findAttachmentComponent(&empty), nullptr) << "a record without a root";
  EXPECT_EQ(KtAttachmentHierarchy::findAttachmentComponent(nullptr), nullptr);
}

// The debug display's three tables go to the printer at the left edge, one line under another.
TEST_F(Attachments, TheTablesAreDrawnThroughThePrinter) {
  struct Printer : KtDebugTextTarget {
    struct Line {
      std::string text;
      float x, y;
    };
    std::vector<Line> lines;
    void drawText(const char* text, float x, float y, const KtDebugTextStyle& style) override {
      EXPECT_EQ(style.scale, 1.0f);
      EXPECT_EQ(style.colour, 0xffffffffu);
      lines.push_back({text, x, y});
    }
  } printer;
  KtAttachmentSystemModule module;
  ASSERT_EQ(module.initialiseWith(&pool(), nullptr, nullptr), 0);
  ASSERT_EQ(module.getHierarchy()->attach(&a.root, &b.root, nullptr), 0);
  module.showTables(&printer);
  ASSERT_EQ(printer.lines.size(), 3u);
  // Each entry is a node index and its parent's index: node 0 has no parent, node 1 hangs from
  // node 0.
  EXPECT_EQ(printer.lines[0].text, "Nodes     : 0:-1| 1: 0|");
  EXPECT_EQ(printer.lines[0].y, 0.798264f);
  EXPECT_EQ(printer.lines[1].text.rfind("Indexer   :", 0), 0u);
  EXPECT_EQ(printer.lines[1].y, 0.778264f);
  EXPECT_EQ(printer.lines[2].text.rfind("Node/Level:", 0), 0u);
  EXPECT_EQ(printer.lines[2].y, 0.758264f);
  for (const auto& line : printer.lines) EXPECT_EQ(line.x, 0.040977f);
  // The capture starts after the first call, so the text it finds can only come from the call
  // without a printer.
  KtCaptureLog log;
  module.showTables(nullptr);
  EXPECT_TRUE(log.contains("Nodes     :")) << "nothing draws: the log keeps the tables";
  module.getHierarchy()->detachAll();
  EXPECT_EQ(module.shutdown(), 0);
}
} // namespace
