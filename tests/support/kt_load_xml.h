// Test support: an XML document built from text over the system heap, its load checked.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::unique_ptr<KtXmlDocument> ktLoadXml(const std::string& text) {
  KtIAllocPool* pool = &KtMemorySystem::getDefault();
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, pool, 4096);
  auto doc = std::make_unique<KtXmlDocument>(pool, reader, 8192);
  EXPECT_EQ(doc->getLoadResult(), KtErr::kOk) << text;
  return doc;
}
