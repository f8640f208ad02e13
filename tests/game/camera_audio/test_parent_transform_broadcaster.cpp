// Platforms telling their riders: slots, order, the quiet set and the limits.
#include "camera_audio/world_animation/parent_transform_broadcaster.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// Writes its letter and the two y translations it was told into a shared journal.
class Rider : public IParentTransformListener {
public:
  // The journal is held by reference and shared, so it has to outlive its riders; sharing it is
  // what makes the order of calls visible.
  Rider(char letter, std::string& journal) : m_letter(letter), m_journal(journal) {}
  void parentTransformChanged(const KtMatrix4& previous, const KtMatrix4& next) override {
    // Heights are cut to whole numbers, so tests use integral ones. Rider a told of a move from 0
    // to 1 writes "a0>1 ".
    m_journal += m_letter + std::to_string(int(previous.col[3].y)) + ">" + std::to_string(int(next.col[3].y)) + " ";
  }

private:
  char m_letter;
  std::string& m_journal;
};

// Sets only the height and leaves the rest as default construction made it.
KtMatrix4 atHeight(float y) {
  KtMatrix4 m;
  m.col[3].y = y;
  return m;
}
} // namespace

TEST(ParentTransformBroadcaster, AListenerAddedTwiceIsToldTwiceAndOneRemovalTakesTheFirstCopy) {
  std::string journal;
  Rider a('a', journal), b('b', journal);
  ParentTransformBroadcaster platform;
  platform.addListener(&a);
  platform.addListener(&b);
  platform.addListener(&a);
  platform.setTransform(atHeight(1));
  EXPECT_EQ(journal, "a0>1 b0>1 a0>1 ");
  journal.clear();
  // The slots held a, b, a. Taking out the first match leaves b, a, so b now reports first.
  EXPECT_EQ(platform.removeListener(&a), 0);
  platform.setTransform(atHeight(2));
  EXPECT_EQ(journal, "b1>2 a1>2 ") << "the second copy stays, behind b";
}

TEST(ParentTransformBroadcaster, RemovingSlotZeroKeepsTheOthersInTheirOrder) {
  std::string journal;
  Rider a('a', journal), b('b', journal), c('c', journal);
  ParentTransformBroadcaster platform;
  for (Rider* r : {&a, &b, &c}) platform.addListener(r);
  EXPECT_EQ(platform.removeListener(&a), 0);
  EXPECT_EQ(platform.getCount(), 2u);
  // The later listeners moved down one slot each, and the freed last slot was cleared. Filling the
  // gap with the last listener would have given c before b.
  EXPECT_EQ(platform.listeners[2], nullptr);
  platform.setTransform(atHeight(3));
  EXPECT_EQ(journal, "b0>3 c0>3 ");
}

TEST(ParentTransformBroadcaster, AQuietSetIsTheNextPreviousAndAnEmptyListOnlyStores) {
  std::string journal;
  Rider a('a', journal);
  ParentTransformBroadcaster platform;
  platform.setTransform(atHeight(4));
  EXPECT_EQ(platform.getTransform()->col[3].y, 4.0f);
  // Stores 7 without telling anyone. The previous value in the next call is whatever is stored, so
  // the rider hears 7 and not the 4 set before.
  platform.setTransformQuiet(atHeight(7));
  platform.addListener(&a);
  platform.setTransform(atHeight(9));
  EXPECT_EQ(journal, "a7>9 ");
  EXPECT_EQ(platform.getTransform()->col[3].y, 9.0f);
}

TEST(ParentTransformBroadcaster, ASeventeenthIsDroppedAndAnAbsentRemovalGives16) {
  std::string journal;
  std::vector<std::unique_ptr<Rider>> riders;
  ParentTransformBroadcaster platform;
  // Letters run from 'a' to 'q', since 'a' + 16 is 'q'. There are 16 slots, so the last add has no
  // effect and its rider later counts as not registered.
  for (int i = 0; i < 17; ++i) {
    riders.push_back(std::make_unique<Rider>(char('a' + i), journal));
    platform.addListener(riders.back().get());
  }
  EXPECT_EQ(platform.getCount(), 16u);
  platform.setTransform(atHeight(1));
  EXPECT_EQ(journal.find('q'), std::string::npos) << "the seventeenth is not carried";
  EXPECT_EQ(platform.removeListener(riders[16].get()), ParentTransformBroadcaster::kNotRegistered);
  EXPECT_EQ(platform.getCount(), 16u);
}

// The platform's destructor calls parentGone on its listeners, so a listener has to be alive when
// the platform dies; here the rider is declared outside the platform's block.
TEST(ParentTransformBroadcaster, APlatformThatGoesAwayTellsItsRiders) {
  struct Remembering : IParentTransformListener {
    void parentGone(const ParentTransformBroadcaster* platform) override { gone = platform; }
    void parentTransformChanged(const KtMatrix4&, const KtMatrix4&) override {}
    const ParentTransformBroadcaster* gone = nullptr;
  } rider;
  const ParentTransformBroadcaster* address = nullptr;
  {
    ParentTransformBroadcaster platform;
    address = &platform;
    platform.addListener(&rider);
  }
  // Only the address is compared; the platform it pointed to is already destroyed.
  EXPECT_EQ(rider.gone, address) << "a rider never keeps a platform that is gone";
}
