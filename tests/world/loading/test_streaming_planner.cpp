// Bundle bounds documents and the streaming plan: boxes from float bit patterns, tiers and
// dedupe, unloads of what no request touches, the table limit, and faults of the document.
#include "kt_fake_bundle_loader.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/loading/kt_streaming_planner.h"
#include "world/loading/kt_streaming_system_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Boxes: "a" the unit box at the origin, "b" from (10, 0, 0) to (11, 1, 1).
const char* const kBounds = R"(<bundlebounds>
  <bundle name="a" min="0x0 0x0 0x0" max="0x3F800000,0x3F800000,0x3f800000"/>
  <bundle name="b" min="0x41200000 0x0 0x0" max="0x41300000 0x3F800000 0x3F800000"/>
</bundlebounds>)";

// Fixes y and z at 0.5, the middle of both boxes, so that x and the radius alone decide what is
// touched. With x = 10.5 and radius 0.1 the sphere lies inside "b" and far from "a".
KtStreamingRequest sphere(float x, float radius, uint32_t tier = 0) {
  KtStreamingRequest request;
  request.sphere = KtAabbSphere{{x, 0.5f, 0.5f}, radius};
  request.tier = tier;
  return request;
}

class Streaming : public ::testing::Test {
protected:
  // Used for the XML reader, so its buffers stay out of the pool that TearDown expects to find
  // empty.
  KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  void TearDown() override {
    // The planner allocates from pool and points at loader, so it goes first; the check for an
    // empty pool makes sense only after it has given its memory back.
    planner.reset();
    loader.releaseAll();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  KtErrorCode add(const std::string& xml, KtBundleBounds** table = nullptr) {
    KtMemoryReadStream stream(xml.data(), static_cast<uint32_t>(xml.size()));
    KtXmlReader reader(&stream, &heap(), 4096);
    return planner->addBounds(reader, table);
  }
  // Flattens the loader's whole call history to "op name" strings. It is not cleared between
  // frames, so later expectations repeat the earlier calls.
  std::vector<std::string> loads() const {
    std::vector<std::string> out;
    for (const auto& call : loader.calls) out.push_back(call.op + " " + call.name);
    return out;
  }

  KtCaptureLog log;
  // The pool and the loader are declared before the planner that holds pointers to them, so they
  // outlive it.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtFakeBundleLoader loader;
  std::unique_ptr<KtStreamingPlanner> planner = std::make_unique<KtStreamingPlanner>(&pool, &loader);
};

TEST_F(Streaming, HexadecimalBitPatternsGiveTheUnitBox) {
  float box[3] = {};
  // The numbers are the bits of 32-bit floats: 0x3F800000 is 1.0. The prefix and the digits may be
  // in either case, and a space or a semicolon separates them, as a comma does in kBounds.
  ASSERT_TRUE(KtBundleBounds::parseBox("0x3F800000 0X3f800000;0x0", box));
  EXPECT_EQ(box[0], 1.0f);
  EXPECT_EQ(box[1], 1.0f);
  EXPECT_EQ(box[2], 0.0f);
  EXPECT_FALSE(KtBundleBounds::parseBox("0x1 0x2", box)) << "fewer than three numbers";
  // Three numbers, but in decimal notation: text without the hexadecimal prefix is refused rather
  // than converted.
  EXPECT_FALSE(KtBundleBounds::parseBox("1.0 2.0 3.0", box));
}

TEST_F(Streaming, TiersAreServedInOrderAndANameIsWantedOnce) {
  // Without a registered source plan() leaves the set alone, and no request would lead to a load.
  planner->registerRequestSource();
  ASSERT_EQ(add(kBounds), 0);
  // The tier 1 request for "b" is added before the tier 0 request for "a", so "load a" coming
  // first shows that the tier decides and not the order of adding.
  ASSERT_EQ(planner->addRequest(sphere(10.5f, 0.1f, 1)), 0);
  ASSERT_EQ(planner->addRequest(sphere(0.5f, 0.1f, 0)), 0);
  ASSERT_EQ(planner->addRequest(sphere(0.5f, 20.0f, 2)), 0);  // touches both again
  ASSERT_EQ(planner->plan(), 0);
  EXPECT_EQ(loads(), (std::vector<std::string>{"load a", "load b"}));
  EXPECT_EQ(planner->getRequestCount(), 0u) << "requests live one frame";
  // Finishes both loads and lets the set take in the results, so the next plan starts from loaded
  // bundles.
  loader.completeAll(0);
  planner->getStreamingBundles().update();
  // A sphere that touches no box unloads every streaming bundle.
  ASSERT_EQ(planner->addRequest(sphere(100.0f, 1.0f)), 0);
  ASSERT_EQ(planner->plan(), 0);
  EXPECT_EQ(loads(), (std::vector<std::string>{"load a", "load b", "unload a", "unload b"}));
}

TEST_F(Streaming, VolumesAndUnknownKindsQueryAsTheyShould) {
  planner->registerRequestSource();
  ASSERT_EQ(add(kBounds), 0);
  KtStreamingRequest volume;
  volume.kind = KtStreamingRequest::kVolume;
  // The box spans x from 9 to 12 and so holds "b" (10 to 11), while "a" ends at x = 1.
  volume.volume = KtAabbBox{{9, 0, 0, 1}, {12, 1, 1, 1}};
  KtStreamingRequest ignored = sphere(0.5f, 5.0f);
  // The sphere reaches from -4.5 to 5.5 and would touch "a". With the unknown kind 3 it is still
  // accepted by addRequest, but plan() takes nothing from it.
  ignored.kind = 3;
  ASSERT_EQ(planner->addRequest(volume), 0);
  ASSERT_EQ(planner->addRequest(ignored), 0);
  ASSERT_EQ(planner->plan(), 0);
  EXPECT_EQ(loads(), std::vector<std::string>{"load b"});
}

TEST_F(Streaming, WithoutARequestSourceTheSetIsKept) {
  ASSERT_EQ(add(kBounds), 0);
  // "restored" is in no bounds table and no request touches it. With a source registered the plan
  // would unload it.
  ASSERT_EQ(planner->getStreamingBundles().load("restored"), 0);
  ASSERT_EQ(planner->plan(), 0);
  EXPECT_EQ(planner->getStreamingBundles().getReferenceCount("restored"), 1u)
      << "nothing asks for bundles: a restored world keeps its streaming bundles";
}

TEST_F(Streaming, TablesAreLimitedToEightAndBadDocumentsTakeNoSlot) {
  // The same document eight times fills eight slots: tables are not compared with one another.
  for (uint32_t i = 0; i < KtStreamingPlanner::kMaxBounds; ++i) ASSERT_EQ(add(kBounds), 0);
  EXPECT_EQ(add(kBounds), KtErr::kFailed);
  EXPECT_EQ(planner->getBoundsCount(), 8u);
  ASSERT_EQ(planner->removeAllBounds(), 0);
  // A second removal finds no table left and answers a failure, so the code also tells whether
  // there was anything to remove.
  EXPECT_EQ(planner->removeAllBounds(), KtErr::kFailed);
  const struct {
    const char* what;
    std::string xml;
  } faults[] = {
      {"wrong root", "<other><bundle name=\"a\" min=\"0x0 0x0 0x0\" max=\"0x0 0x0 0x0\"/></other>"},
      {"missing max", "<bundlebounds><bundle name=\"a\" min=\"0x0 0x0 0x0\"/></bundlebounds>"},
      {"two numbers", "<bundlebounds><bundle name=\"a\" min=\"0x0 0x0\" max=\"0x0 0x0 0x0\"/></bundlebounds>"},
      {"broken", "<bundlebounds><bundle name=\"a\" min=\"0x0 0x0 0x0\" max=\"0x0 0x0 0x0\">"},
  };
  // Each fault must leave the count at 0. The "broken" row ends after a well-formed bundle
  // element, so a table that was already partly filled has to be given up as well.
  for (const auto& f : faults) {
    EXPECT_EQ(add(f.xml), KtErr::kFailed) << f.what;
    EXPECT_EQ(planner->getBoundsCount(), 0u) << f.what;
  }
  KtBundleBounds bounds(&pool);
  KtMemoryReadStream stream(faults[0].xml.data(), static_cast<uint32_t>(faults[0].xml.size()));
  KtXmlReader reader(&stream, &heap(), 4096);
  // The table tells a wrong root apart with kInvalid, while addBounds answered kFailed for this
  // same document; the planner's code does not say which fault it was.
  EXPECT_EQ(bounds.readXml(reader), KtErr::kInvalid) << "a wrong root is 22 for the table itself";
}

TEST_F(Streaming, OneBundleMapAssetTakesOnlyItsOwnBounds) {
  KtStreamingSystemModule module;
  // This module has a planner of its own, separate from the fixture's, but draws on the same pool
  // and loader.
  ASSERT_EQ(module.initialiseWith(&pool, &loader, nullptr), 0);
  std::string first = kBounds;
  KtDSTDataBuffer data{first.data(), static_cast<uint32_t>(first.size())};
  // Both assets come from identical data, so destroying one must take away the table made for that
  // asset and not search by content.
  KtDSTAsset* a = module.getFactory()->createAsset(&data, nullptr, nullptr, nullptr);
  KtDSTAsset* b = module.getFactory()->createAsset(&data, nullptr, nullptr, nullptr);
  EXPECT_EQ(module.getPlanner()->getBoundsCount(), 2u);
  module.getFactory()->destroyAsset(a, nullptr);
  EXPECT_EQ(module.getPlanner()->getBoundsCount(), 1u);
  module.getFactory()->destroyAsset(b, nullptr);
  EXPECT_EQ(module.getPlanner()->getBoundsCount(), 0u);
  // Disabled: the frame's requests are dropped while the set's requests still end.
  module.getPlanner()->registerRequestSource();
  ASSERT_EQ(module.getPlanner()->getStreamingBundles().load("pending"), 0);
  ASSERT_EQ(module.getPlanner()->addRequest(sphere(0.5f, 1.0f)), 0);
  loader.completeAll(0);
  // One step drops the request for "a" without planning, yet still takes in the finished load of
  // "pending". Had a plan run, it would have unloaded "pending", which no request touches.
  module.step();
  EXPECT_EQ(module.getPlanner()->getRequestCount(), 0u);
  EXPECT_EQ(module.getPlanner()->getStreamingBundles().getLoadedCount(), 1u);
  EXPECT_EQ(module.getPlanner()->getStreamingBundles().getReferenceCount("pending"), 1u);
  // Must come before TearDown, which expects the shared pool to be empty.
  ASSERT_EQ(module.shutdown(), 0);
}
} // namespace
