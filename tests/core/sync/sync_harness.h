/*
 * Gives tests a real sync client that talks to a service running in the same process, with an
 * account already registered. A test queues faults for a path, calls the source, and then reads
 * which requests arrived. The token and refresh callbacks count their calls, so a test can also
 * tell whether the client asked for either.
 */
#pragma once

#include "fakes/local_service_fixture.h"
#include "sync/api_remote_data_source.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <chrono>

// The sync client wired to an in-process local service and one registered account.
struct SyncHarness {
    // Must stay the first member: the account, the token and the source's base URL are all
    // initialised from it, in declaration order. The callbacks capture this, so a harness must
    // stay where it was built.
    LocalServiceFixture fixture;
    LocalServiceFixture::Account account = fixture.registerPhoneAccount();
    AccessToken currentToken = account.token;
    int tokenReads = 0;
    int refreshCalls = 0;
    std::function<void()> afterTokenRead;
    ApiRemoteDataSource source{[this]() -> QCoro::Task<bool> {
                                   ++refreshCalls;
                                   // Reports success but leaves currentToken as it is; a test that
                                   // wants a new token sets it itself.
                                   co_return true;
                               },
                               [this]() -> AccessToken {
                                   ++tokenReads;
                                   // Copied before the hook runs, so a hook that changes
                                   // currentToken affects the next read and not this one.
                                   const AccessToken token = currentToken;
                                   if (afterTokenRead) {
                                       afterTokenRead();
                                   }
                                   return token;
                               },
                               fixture.baseUrl()};

    QList<RecordedRequest> requests(const QString& path) { return fixture.service().requests(path); }
    void inject(const QString& path, int count, const InjectedFault& fault)
    {
        fixture.service().injectFaults(path, count, fault);
    }
    // The records of each request body sent to `path`.
    QList<QJsonArray> sentRecords(const QString& path)
    {
        QList<QJsonArray> out;
        for (const RecordedRequest& request : requests(path)) {
            // A body that is not JSON or has no "records" list adds an empty array, which keeps
            // one entry per request.
            out.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("records")).toArray());
        }
        return out;
    }
};

// Lets the tests see the debug lines of "plindo.sync" whatever QT_LOGGING_RULES says.
inline void enableSyncDebugLog()
{
    static QLoggingCategory::CategoryFilter previous = nullptr;
    static bool installed = false;
    // A second install would return this same filter as the previous one, and it would then call
    // itself without end.
    if (installed) {
        return;
    }
    installed = true;
    previous = QLoggingCategory::installFilter([](QLoggingCategory* category) {
        if (previous) {
            previous(category);
        }
        if (qstrcmp(category->categoryName(), "plindo.sync") == 0) {
            category->setEnabled(QtDebugMsg, true);
        }
    });
}
