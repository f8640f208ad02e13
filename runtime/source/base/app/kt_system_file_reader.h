// One of the data package's system files read as XML over a scratch pool on the stack: the
// block that every start-up step parsing a system file shares.
#pragma once

#include "base/core/memory/kt_memory_alloc_only.h"
#include "base/io/kt_memory_buffer_stream.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"

#include <cstdint>

class KtSystemFileReader {
public:
  // The reader takes the file's text without the terminating byte that loadDataFile adds:
  // the XML readers take every byte of their stream as document. workSize is the reader's.
  KtSystemFileReader(KtMemoryBufferStream* file, uint32_t workSize)
      : m_pool(m_scratch, sizeof(m_scratch), KtPoolParams("unknown")),
        m_text(file->getData(), static_cast<uint32_t>(file->getSize() - 1)), m_reader(&m_text, &m_pool, workSize) {}
  KtSystemFileReader(const KtSystemFileReader&) = delete;
  KtSystemFileReader& operator=(const KtSystemFileReader&) = delete;

  KtXmlReader& reader() { return m_reader; }
  // The scratch pool, for a document built from the reader.
  KtIAllocPool* pool() { return &m_pool; }

private:
  // Sized for the largest system file's reader and document together (the module map, with
  // the physics stages, outgrew 32K).
  alignas(16) uint8_t m_scratch[49152];
  KtMemoryAllocOnly m_pool;
  KtMemoryReadStream m_text;
  KtXmlReader m_reader;
};
