/*
 * Exercises the keychain-backed store through a whole life of one entry: absent, written,
 * overwritten, removed, and removed again. The static helpers wait for each operation to finish,
 * so the test body reads as plain sequential steps.
 */
#include "fakes/wait_outcome.h"
#include "services/storage/keychain_secure_store.h"
#include "test_registry.h"
#include "utils/ids.h"

#include <QTest>

// Runs against the Secret Service of the session it is started in (scripts/with-keyring.sh).
class TstKeychainSecureStore : public QObject {
    Q_OBJECT

    static std::optional<QString> read(SecureStore& store, const QString& key)
    {
        // A missing key is a success holding nullopt, distinct from a failed outcome. Failures
        // abort the program, since QVERIFY can't be used in a function that returns a value.
        auto outcome = waitOutcome(store.read(key));
        if (outcome.failed())
            qFatal("secure read failed: %s", qPrintable(outcome.error));
        return *outcome.value;
    }
    static void write(SecureStore& store, const QString& key, const QString& value)
    {
        // QVERIFY would leave just this helper and let the test carry on, whereas qFatal stops the
        // run.
        auto outcome = waitOutcome(store.write(key, value));
        if (outcome.failed())
            qFatal("secure write failed: %s", qPrintable(outcome.error));
    }
    static void remove(SecureStore& store, const QString& key)
    {
        auto outcome = waitOutcome(store.remove(key));
        if (outcome.failed())
            qFatal("secure delete failed: %s", qPrintable(outcome.error));
    }

private slots:
    void writeReadOverwriteDelete()
    {
        // A fresh random service name keeps entries of earlier runs out of sight, which the first
        // read relies on.
        KeychainSecureStore store(QStringLiteral("plindo-test-") + newUuidV4());
        const QString key = QStringLiteral("u:user-1:ai_api_key_v1");

        QCOMPARE(read(store, key), std::nullopt);

        write(store, key, QStringLiteral("sk-第一个"));
        QCOMPARE(read(store, key), QStringLiteral("sk-第一个"));
        write(store, key, QStringLiteral("sk-second"));
        QCOMPARE(read(store, key), QStringLiteral("sk-second"));

        // Keys are kept apart, also by the service name.
        KeychainSecureStore other(QStringLiteral("plindo-test-") + newUuidV4());
        QCOMPARE(read(other, key), std::nullopt);
        // This is the tail of the stored key, so it shows that the prefix "u:user-1:" counts.
        QCOMPARE(read(store, QStringLiteral("ai_api_key_v1")), std::nullopt);

        // A check failing before this point returns early and leaves the entry in the keychain,
        // under its random service name.
        remove(store, key);
        QCOMPARE(read(store, key), std::nullopt);
        // Deleting what is not there is not an error.
        remove(store, key);
    }
};

PLINDO_TEST(TstKeychainSecureStore)
#include "tst_keychain_secure_store.moc"
