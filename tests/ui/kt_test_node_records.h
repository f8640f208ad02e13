// Node records of one type with u32 fields, for building UI screens in tests; each record's
// package is kept alive as long as the builder.
#pragma once

#include "base/value/kt_value_package.h"
#include "support/kt_value_package_writer.h"
#include "ui/kt_ui_node_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

class KtTestNodeRecords {
public:
  KtUINodeRecord make(const char* type, std::initializer_list<std::pair<const char*, uint32_t>> fields) {
    KtValuePackageWriter writer;
    std::vector<KtValuePackageWriter::Entry> entries = {{"type", writer.text(type)}};
    for (const auto& field : fields) entries.push_back({field.first, writer.value("uint32", &field.second)});
    m_images.push_back(writer.finish(writer.dict(entries)));
    m_packages.emplace_back();
    EXPECT_EQ(m_packages.back().bind(m_images.back().data(), uint32_t(m_images.back().size())), 0);
    return KtUINodeRecord(m_packages.back().root());
  }

private:
  std::deque<std::vector<uint8_t>> m_images;
  std::deque<KtValuePackage> m_packages;
};
