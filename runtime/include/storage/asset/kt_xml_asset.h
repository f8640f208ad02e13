// An XML document brought by a bundle ("KXML"): the bytes stay where the bundle loaded them,
// with a memory stream over them and a pull reader on that stream, ready for game systems.
#pragma once

#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "storage/asset/kt_dst_asset.h"

class KtXmlAsset : public KtDSTAsset {
  KT_DECLARE_TYPE()

public:
  // The reader takes its working memory from pool, workSize bytes at begin.
  KtXmlAsset(const KtDSTDataBuffer& data, KtIAllocPool* pool, uint32_t workSize)
      : stream(data.data, data.size), reader(&stream, pool, workSize) {}

  // The reader keeps its place: every user rewinds the stream before reading, and two users
  // reading at once disturb each other.
  KtMemoryReadStream stream;
  KtXmlReader reader;
};
