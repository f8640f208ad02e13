// The null video decoder, the placeholder back end and the player over a decoder.
#include "world/video/kt_video_player.h"

#include "base/core/memory/kt_pool_new.h"

KtNullVideoDecoder& KtNullVideoDecoder::instance() {
  static KtNullVideoDecoder decoder;
  return decoder;
}

KtVideoBackEndPlaceholder::KtVideoBackEndPlaceholder(KtIAllocPool* allocator) : m_allocator(allocator) {
  (void)KtError::setLast(KtErr::kNotSupported);  // this platform plays no video
}

KtVideoPlayer::KtVideoPlayer(KtIAllocPool* pool, KtIVideoDecoder* decoder)
    : m_pool(pool), m_decoder(decoder != nullptr ? decoder : &KtNullVideoDecoder::instance()) {
  // A refused placeholder changes nothing: the decoder's operations take no object.
  if (pool != nullptr) m_backEnd = ktPoolNew<KtVideoBackEndPlaceholder>(pool, pool);
  (void)KtError::setLast(KtErr::kNotSupported);
}

KtVideoPlayer::~KtVideoPlayer() {
  if (m_backEnd != nullptr) ktPoolDelete(m_pool, m_backEnd);
}
