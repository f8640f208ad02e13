// Existence links between world objects, driven by a recording linkable component, and the
// tags of exist components.
#include "kt_world_objects_fixture.h"

#include "base/module/kt_module_system.h"
#include "world/kt_tag_index.h"

namespace {
using Journal = std::vector<std::string>;
// The last word of the expected journal lines, which read: id of the object told, callback, id of
// the other end, link name.
const KtShortName kFollow("follow");

class ExistLinks : public KtWorldObjectsTest {};

TEST_F(ExistLinks, ALinkAddedBeforeItsTargetResolvesWhenTheTargetArrives) {
  KtWorldObjectHandle camera = make("camera", 1);
  // Adding a link to an id that no object has yet is no error: the call answers 0, the link is
  // held as pending and neither callback runs.
  ASSERT_EQ(exist(camera).addExistLink(idOf(2), kFollow), 0);
  EXPECT_EQ(module.getLinkTable()->pendingCount(), 1u);
  EXPECT_TRUE(KtLinkRecorder::journal.empty());
  // Creating an object with id 2 is what resolves the link. The owner hears linkAdded before the
  // target hears incomingLinkAdded, and the entry moves from the pending count to the resolved
  // count.
  make("kart", 2);
  EXPECT_EQ(KtLinkRecorder::journal, (Journal{"1 linkAdded 2 follow", "2 incomingLinkAdded 1 follow"}));
  EXPECT_EQ(module.getLinkTable()->resolvedCount(), 1u);
  EXPECT_EQ(module.getLinkTable()->pendingCount(), 0u);
}

TEST_F(ExistLinks, ATargetThatLeavesAndReturnsIsRelinked) {
  KtWorldObjectHandle camera = make("camera", 1);
  KtWorldObjectHandle kart = make("kart", 2);
  ASSERT_EQ(exist(camera).addExistLink(idOf(2), kFollow), 0);
  KtLinkRecorder::journal.clear();
  // Destroying the target does not drop the link. Both ends are told, the owner first, and the
  // entry goes back to pending, where it waits for the id.
  ASSERT_EQ(module.destroy(kart), 0);
  EXPECT_EQ(KtLinkRecorder::journal, (Journal{"1 linkRemoved 2 follow", "2 incomingLinkRemoved 1 follow"}));
  EXPECT_EQ(module.getLinkTable()->pendingCount(), 1u);
  KtLinkRecorder::journal.clear();
  // The new object has another name but the same id 2, so the match rests on the id and not on the
  // name or the old handle.
  make("kart again", 2);
  EXPECT_EQ(KtLinkRecorder::journal, (Journal{"1 linkAdded 2 follow", "2 incomingLinkAdded 1 follow"}));
}

TEST_F(ExistLinks, AnOwnerThatLeavesTellsItsTargetAndWaitsToReturn) {
  KtWorldObjectHandle camera = make("camera", 1);
  make("kart", 2);
  ASSERT_EQ(exist(camera).addExistLink(idOf(2), kFollow), 0);
  KtLinkRecorder::journal.clear();
  // Here the owner goes instead of the target, yet the journal is the same as when the target
  // leaves, with the owner still told first.
  ASSERT_EQ(module.destroy(camera), 0);
  EXPECT_EQ(KtLinkRecorder::journal, (Journal{"1 linkRemoved 2 follow", "2 incomingLinkRemoved 1 follow"}));
  EXPECT_EQ(module.getLinkTable()->pendingCount(), 1u) << "the link waits for its owner";
}

TEST_F(ExistLinks, ASelfLinkResolvesAtOnce) {
  KtWorldObjectHandle kart = make("kart", 3);
  // Owner and target are one object that already exists, so nothing is left to wait for and both
  // callbacks land on the same recorder, in the usual order.
  ASSERT_EQ(exist(kart).addExistLink(idOf(3), KtShortName("self")), 0);
  EXPECT_EQ(KtLinkRecorder::journal, (Journal{"3 linkAdded 3 self", "3 incomingLinkAdded 3 self"}));
  ASSERT_EQ(exist(kart).removeExistLink(idOf(3), KtShortName("self")), 0);
  EXPECT_EQ(module.getLinkTable()->resolvedCount(), 0u);
}

TEST_F(ExistLinks, TheSameLinkTwiceResolvesOnceForTheTarget) {
  KtWorldObjectHandle camera = make("camera", 1);
  ASSERT_EQ(exist(camera).addExistLink(idOf(2), kFollow), 0);
  ASSERT_EQ(exist(camera).addExistLink(idOf(2), kFollow), 0);
  // The table does not merge equal links: two calls make two pending entries.
  EXPECT_EQ(module.getLinkTable()->pendingCount(), 2u);
  KtWorldObjectHandle kart = make("kart", 2);
  // Both entries resolve when the kart arrives, but the target keeps one incoming entry for the
  // same owner and name, so the counts are 2 and 1.
  EXPECT_EQ(exist(kart).incomingCount(), 1u);
  EXPECT_EQ(module.getLinkTable()->resolvedCount(), 2u);
  // One removal takes both resolved entries out, from 2 to 0. The first uses up the single
  // incoming entry and the second misses it, which gives kNotFound although the links are gone. A
  // caller must not read this code as "nothing was removed".
  EXPECT_EQ(exist(camera).removeExistLink(idOf(2), kFollow), KtErr::kNotFound)
      << "the second removal finds no incoming entry left";
  EXPECT_EQ(module.getLinkTable()->resolvedCount(), 0u);
  EXPECT_EQ(exist(kart).incomingCount(), 0u);
}

// The exist component forwards to every other linkable component of its object, in order; the
// last failure is its answer, and it does not ask itself.
TEST_F(ExistLinks, OfTwoLinkableComponentsTheLaterFailureIsTheAnswer) {
  KtWorldObjectHandle camera = nullptr;
  // The "TwoEars" template gives the camera two recorders, which is why a single call writes two
  // equal journal lines below.
  ASSERT_EQ(module.create(*define("camera", 1, 0, "", "TwoEars"), camera), 0);
  KtWorldObjectHandle kart = make("kart", 2);
  // In {7, 9, 9} the second failure replaces the first; in {7, 0, 7} a later success does not wipe
  // out the earlier failure. A first answer of 7 does not keep the second recorder from being
  // asked.
  const struct {
    KtErrorCode first, second, answer;
  } cases[] = {{7, 9, 9}, {7, 0, 7}, {0, 9, 9}, {0, 0, 0}};
  for (const auto& c : cases) {
    KtLinkRecorder::journal.clear();
    KtLinkRecorder::answers = {c.first, c.second};
    // The exist component is called directly, so the answer is its own and not one that
    // addExistLink made of it.
    EXPECT_EQ(exist(camera).linkAdded(kart->root, kFollow), c.answer) << c.first << "," << c.second;
    EXPECT_EQ(KtLinkRecorder::journal, (Journal{"1 linkAdded 2 follow", "1 linkAdded 2 follow"}))
        << "both recorders, the exist component not among them";
  }
}

TEST_F(ExistLinks, TwoExistComponentsWithOneIdAreRefused) {
  make("kart", 4);
  KtWorldObjectHandle twin = nullptr;
  // The id decides, not the name: "twin" is refused because the kart holds id 4, and the kart's
  // registration stays as the one entry.
  EXPECT_EQ(module.create(*define("twin", 4), twin), KtErr::kAlreadyExists);
  EXPECT_EQ(module.getLinkTable()->registeredCount(), 1u);
}

// Ids are found through the table's index however many objects came and went before them.
TEST_F(ExistLinks, AmongManyObjectsIdsAreFoundAfterOthersLeave) {
  std::vector<KtWorldObjectHandle> made;
  // The object with id n is stored at made[n - 1], which the destroy loop and made[0] below depend
  // on.
  for (uint32_t id = 1; id <= 200; ++id) made.push_back(make(("object" + std::to_string(id)).c_str(), id));
  // Removes ids 50 to 149, a hundred objects, and leaves 1 to 49 and 150 to 200: 49 + 51 = 100.
  for (uint32_t id = 50; id < 150; ++id) ASSERT_EQ(module.destroy(made[id - 1]), 0);
  EXPECT_EQ(module.getLinkTable()->registeredCount(), 100u);
  ASSERT_EQ(exist(made[0]).addExistLink(idOf(200), kFollow), 0);
  ASSERT_EQ(exist(made[0]).addExistLink(idOf(60), kFollow), 0);
  EXPECT_EQ(module.getLinkTable()->resolvedCount(), 1u) << "200 is here, 60 left";
  KtWorldObjectHandle twin = nullptr;
  // Id 150 sits right after the removed range, so the refusal shows that it is still found once
  // its neighbours are gone.
  EXPECT_EQ(module.create(*define("twin", 150), twin), KtErr::kAlreadyExists);
  KtLinkRecorder::journal.clear();
  // The link to 60 was added after the first object 60 had gone, and it resolves now like any
  // other pending link, which makes 101 registered.
  make("back", 60);
  EXPECT_EQ(KtLinkRecorder::journal, (Journal{"1 linkAdded 60 follow", "60 incomingLinkAdded 1 follow"}));
  EXPECT_EQ(module.getLinkTable()->registeredCount(), 101u);
}

TEST_F(ExistLinks, TagsComeFromTheTagPropertyAndCanBeChanged) {
  KtWorldObjectHandle kart =
      make("kart", 5, 0, R"(<values name="exist"><value name="tag" type="shortname" value="playerkart"/></values>)");
  KtExistComponent& e = exist(kart);
  EXPECT_TRUE(e.hasTag(e.internTag(KtShortName("playerkart"))));
  EXPECT_FALSE(e.hasTag(e.internTag(KtShortName("aikart"))));
  // Adding a tag twice answers 0 both times, and the single removeTag below clears it: tags are a
  // set, not a count.
  ASSERT_EQ(e.addTag(KtShortName("aikart")), 0);
  ASSERT_EQ(e.addTag(KtShortName("aikart")), 0);
  EXPECT_TRUE(e.hasTag(e.internTag(KtShortName("aikart"))));
  // Removing a tag that the object does not have is a success, not kNotFound.
  EXPECT_EQ(e.removeTag(KtShortName("never")), 0);
  ASSERT_EQ(e.removeTag(KtShortName("aikart")), 0);
  EXPECT_FALSE(e.hasTag(e.internTag(KtShortName("aikart"))));
  KtWorldObjectHandle quiet = make("quiet", 6, 0, R"(<values name="exist"><value name="tag" type="shortname" value=""/></values>)");
  const uint32_t before = module.getTagIndex()->getCount();
  EXPECT_FALSE(exist(quiet).hasTag(0));
  EXPECT_EQ(module.getTagIndex()->getCount(), before) << "an all-zero tag adds nothing";
}

TEST_F(ExistLinks, RefusedAllocationsLeaveTheLinksAsTheyWere) {
  KtWorldObjectHandle camera = make("camera", 1);
  make("kart", 2);
  // With the kart present a finished link would be resolved and a half-made one could sit in
  // either count, so both must be zero after a refused allocation.
  auto unchanged = [&]() -> ::testing::AssertionResult {
    KtExistLinkTable* table = module.getLinkTable();
    if (table->pendingCount() != 0 || table->resolvedCount() != 0)
      return ::testing::AssertionFailure() << table->pendingCount() << " pending, " << table->resolvedCount() << " resolved";
    return ::testing::AssertionSuccess();
  };
  const int64_t seen = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& walk) {
        // Sends the fixture's allocations to the walking pool for this one call. The target is put
        // back before returning, so that nothing outside the call meets the failures.
        switcher.target = &walk;
        const KtErrorCode code = exist(camera).addExistLink(idOf(2), kFollow);
        switcher.target = &pool;
        return code;
      },
      unchanged, false);
  EXPECT_GE(seen, 0);
  // Exactly one link remains after the walk: the try that got through made it, and the refused
  // ones left no extra entry behind.
  EXPECT_EQ(module.getLinkTable()->resolvedCount(), 1u);
  ASSERT_EQ(exist(camera).removeExistLink(idOf(2), kFollow), 0);
}
} // namespace
