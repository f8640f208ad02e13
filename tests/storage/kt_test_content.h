// The storage tests' one content manager. The package provider is made once per process, so
// every test that reads content files shares this manager, started before the first test over
// a folder that lives as long as the process.
#pragma once

#include "kt_test_temp_folder.h"

class KtContentManager;

namespace KtTestContent {
KtContentManager* manager();
// The package root of the manager.
const KtTestTempFolder& folder();
} // namespace KtTestContent
