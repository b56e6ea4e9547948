/*
 * Resolves the process's secret store anew on each call, so references fetched earlier keep their
 * store.
 */
#include "secure_store.h"

#include "keychain_secure_store.h"

namespace {
SecureStore* g_installedSecureStore = nullptr;
}

SecureStore::~SecureStore() = default;

SecureStore& SecureStore::instance()
{
    if (g_installedSecureStore)
        return *g_installedSecureStore;
    // Constructed on the first call that finds none installed.
    static KeychainSecureStore keychain;
    return keychain;
}

void SecureStore::setInstance(SecureStore* store)
{
    g_installedSecureStore = store;
}
