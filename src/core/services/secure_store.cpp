/*
 * Hands out the process's secure store: the installed one, which is not owned, or else a
 * keychain-backed default.
 */
#include "secure_store.h"

#include "keychain_secure_store.h"

namespace {
SecureStore* g_installed = nullptr;
}

SecureStore::~SecureStore() = default;

SecureStore& SecureStore::instance()
{
    if (g_installed)
        return *g_installed;
    static KeychainSecureStore keychain;
    return keychain;
}

void SecureStore::setInstance(SecureStore* store)
{
    g_installed = store;
}
