/*
 * Reads, writes and deletes secrets through QtKeychain, with one job per call. Each method keeps
 * its job in a unique_ptr inside the coroutine, awaits runJob, and only then looks at the job's
 * error. A failure becomes a StorageError naming the action and the key, except that read and
 * remove accept a missing entry.
 */
#include "keychain_secure_store.h"

#include "storage_error.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
// Runs a job to its end; the job is started only after the wait is in place, since a backend may
// finish at once.
QCoro::Task<void> runJob(QKeychain::Job* job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
}

QString failureTextKeychainSecureStore(const QKeychain::Job& job, const QString& action, const QString& key)
{
    return QStringLiteral("安全存储%1 %2 失败：%3").arg(action, key, job.errorString());
}
} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    // QtKeychain jobs delete themselves after finishing by default. With that off, the error and
    // the text can still be read after the wait, and the unique_ptr is the sole owner.
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw StorageError(failureTextKeychainSecureStore(*job, QStringLiteral("读取"), key));
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        throw StorageError(failureTextKeychainSecureStore(*job, QStringLiteral("写入"), key));
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runJob(job.get());
    // Deleting a key that is not there counts as done, so remove can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw StorageError(failureTextKeychainSecureStore(*job, QStringLiteral("删除"), key));
}
