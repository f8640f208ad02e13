// What the kart's race messages ask of its animation controller: requests reach the kart's
// network, the finish gesture waits in the controller, the cues keep the same record.
#include "kart_presentation_fixture.h"

#include "kart/kart_hits.h"

namespace {
uint32_t lastMessage(KtMorphemeComponent* network) { return network->getNetwork()->getSentMessage(0); }

struct Used {
  MessageRecord header;
  uint32_t kind;
  Kart* kart;
};
struct KartOnly {
  MessageRecord header;
  Kart* kart;
};
struct Finish {
  MessageRecord header;
  Kart* kart;
  uint32_t place;
};

TEST_F(KartPresentationTest, RaceMessagesAskTheKartsAnimationController) {
  Object *driver = nullptr, *helmet = nullptr;
  Object& k = assembled(driver, helmet);
  KartSkinningTest* c = controllerOf(k);
  Kart* kart = kartOf(k);
  ASSERT_EQ(kart->getAnimation(), c);
  struct Case {
    int32_t kind;      // the power-up used; -1 the horn
    uint32_t request;  // the kart network's last message is 100 + request
  };
  const Case cases[] = {{6, KartAnimRequest::kMagicWetTyre}, {0, 24 /* "magic_use" */}, {-1, 24}};
  for (const Case& tc : cases) {
    if (tc.kind >= 0) {
      Used used{{0, sizeof(Used)}, uint32_t(tc.kind), kart};
      KartHits::onPowerupUsed(&used.header);
    } else {
      KartOnly honk{{0, sizeof(KartOnly)}, kart};
      KartHits::onHonkHorn(&honk.header);
    }
    EXPECT_EQ(lastMessage(networkOf(k)), 100 + tc.request) << tc.kind;
    EXPECT_EQ(kart->getCues().request, int32_t(tc.request));
  }
  EXPECT_TRUE(kart->hasWetTyres());
  Finish finish{{0, sizeof(Finish)}, kart, 0};
  KartHits::onKartFinish(&finish.header);
  EXPECT_EQ(c->gesture.pending, 1);
  EXPECT_EQ(c->gesture.kind, KartGestureKind::kWin) << "place 0 wins";
  EXPECT_EQ(kart->getCues().gesture, int32_t(KartGestureKind::kWin));
}
} // namespace
