// Test fixture support: points the documents and resources folders at fresh temporary folders.
#pragma once

#include "base/core/kt_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs each derived test with KtPath pointing at two new, empty folders, and deletes them
// afterwards. SetUp saves the old paths before it replaces them, and TearDown puts them back. A
// derived fixture with its own SetUp or TearDown must call these too.
class KtTempFolders : public ::testing::Test {
protected:
  void SetUp() override {
    m_oldDocuments = KtPath::getDocumentsFolder();
    m_oldResources = KtPath::getBundleResourcesFolder();
    // A writable array, since mkdtemp replaces the X characters in place.
    char docs[] = "/tmp/kova-docs-XXXXXX";
    char res[] = "/tmp/kova-res-XXXXXX";
    ASSERT_NE(mkdtemp(docs), nullptr);
    ASSERT_NE(mkdtemp(res), nullptr);
    documents = docs;
    resources = res;
    ASSERT_EQ(KtPath::setDocumentsFolder(docs), 0);
    ASSERT_EQ(KtPath::setBundleResourcesFolder(res), 0);
  }
  void TearDown() override {
    (void)KtPath::setDocumentsFolder(m_oldDocuments.c_str());
    (void)KtPath::setBundleResourcesFolder(m_oldResources.c_str());
    std::string cmd = "rm -rf '" + documents + "' '" + resources + "'";
    (void)system(cmd.c_str());
  }
  static void writeFile(const std::string& folder, const std::string& relative, const std::string& content) {
    // Creates the parent folders first, because fopen does not: "a/b.txt" needs "a".
    std::string cmd = "mkdir -p \"$(dirname '" + folder + "/" + relative + "')\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
    FILE* f = fopen((folder + "/" + relative).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }

  std::string documents;
  std::string resources;

private:
  std::string m_oldDocuments;
  std::string m_oldResources;
};
