// The GL call layer: it counts what it issues and, in checked builds, names the call after
// which GL reported an error.
#include "gfx_fixture.h"
#include "support/kt_capture_log.h"

using GlCalls = GfxDevice;

TEST_P(GlCalls, CountsEachCallUntilReset) {
  KtGlCalls& gl = device->gl();
  gl.resetCounts();
  gl.ActiveTexture(GL_TEXTURE1);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.Flush();
  EXPECT_EQ(gl.count(KtGlCalls::kActiveTexture), 2u);
  EXPECT_EQ(gl.count(KtGlCalls::kFlush), 1u);
  EXPECT_EQ(gl.total(), 3u);
  EXPECT_STREQ(KtGlCalls::callName(KtGlCalls::kActiveTexture), "glActiveTexture");
  gl.resetCounts();
  EXPECT_EQ(gl.total(), 0u);
}

#ifndef NDEBUG
TEST_P(GlCalls, AnErrorIsLoggedWithTheCallThatCausedIt) {
  KtCaptureLog log;
  device->gl().BindTexture(0x1234, 0);  // not a texture target
  EXPECT_EQ(device->gl().errors(), 1u);
  EXPECT_TRUE(log.contains("GL error 0x500 after glBindTexture")) << log.text();
}
#endif

INSTANTIATE_TEST_SUITE_P(Modes, GlCalls, ::testing::Values(3, 2), ktGfxEsName);
