// The store services the catalogue reaches: the installed ones, else the null variant.
#include "store_services.h"

namespace {
StoreServices g_nullStoreServices;
StoreServices* g_storeServices = nullptr;
} // namespace

StoreServices& StoreServices::get() { return g_storeServices != nullptr ? *g_storeServices : g_nullStoreServices; }

void StoreServices::install(StoreServices* services) { g_storeServices = services; }
