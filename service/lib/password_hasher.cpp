/*
 * Runs password hashing and checking as jobs on a private thread pool, so the caller gets a future
 * instead of waiting. Each job first takes a place in a bounded count and carries a handle that
 * gives it back; when no place is left, the caller gets nullopt at once.
 */
#include "password_hasher.h"

#include "service_context.h"
#include "service_limits.h"

#include <QtConcurrent/QtConcurrentRun>
#include <sodium.h>

namespace {

// Gives the queue place back when the last copy of the job is gone, whichever way it ended.
std::shared_ptr<void> queuePlace(std::shared_ptr<std::atomic<int>> queued)
{
    // A shared_ptr runs its deleter even for a null pointer. The deleter owns a share of the
    // counter, so the counter outlives every job that still has to give its place back.
    return std::shared_ptr<void>(nullptr, [queued = std::move(queued)](void*) { queued->fetch_sub(1); });
}

} // namespace

PasswordHasher::PasswordHasher(PasswordHashCost cost) : m_cost(cost)
{
    m_pool.setMaxThreadCount(ServiceLimits::kPasswordHashThreads);
}

PasswordHasher::~PasswordHasher()
{
    // Jobs not yet started are dropped; running ones finish first (they hold no reference to the service).
    m_pool.clear();
    // A running verify() uses m_dummyOnce and m_dummyHash through `this`. Both are declared after
    // m_pool and destroyed before it, so waiting here, not in the pool's own destructor, keeps
    // them alive.
    m_pool.waitForDone();
}

bool PasswordHasher::reserve()
{
    // fetch_add returns the count before this job: with a limit of 8, a previous 7 is admitted and
    // a previous 8 refused and undone. Running jobs count too, since a place is held until the job
    // is gone.
    if (m_queued->fetch_add(1) >= ServiceLimits::kMaxQueuedPasswordJobs) {
        m_queued->fetch_sub(1);
        return false;
    }
    return true;
}

std::optional<QFuture<std::optional<QString>>> PasswordHasher::hash(QString password)
{
    if (!reserve()) {
        return std::nullopt;
    }
    return QtConcurrent::run(&m_pool, [place = queuePlace(m_queued), cost = m_cost, password = std::move(password)] {
        return hashNow(cost, password);
    });
}

std::optional<QFuture<bool>> PasswordHasher::verify(QString storedHash, QString password)
{
    if (!reserve()) {
        return std::nullopt;
    }
    return QtConcurrent::run(&m_pool, [this, place = queuePlace(m_queued), storedHash = std::move(storedHash),
                                       password = std::move(password)] {
        const bool known = !storedHash.isEmpty();
        const QByteArray stored = (known ? storedHash : dummyHash()).toUtf8();
        const QByteArray given = password.toUtf8();
        const bool matches = crypto_pwhash_str_verify(stored.constData(), given.constData(),
                                                      static_cast<unsigned long long>(given.size())) == 0;
        // `known` keeps a missing account from ever matching, whatever the dummy comparison gave.
        return known && matches;
    });
}

QString PasswordHasher::dummyHash()
{
    // Computed on a pool thread by the first check that needs it; checks arriving meanwhile wait
    // in call_once, later ones reuse the result.
    std::call_once(m_dummyOnce, [this] {
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        const QString secret =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
        m_dummyHash = hashNow(m_cost, secret).value_or(QString());
    });
    return m_dummyHash;
}

std::optional<QString> PasswordHasher::hashNow(PasswordHashCost cost, const QString& password)
{
    const bool fast = cost == PasswordHashCost::Fast;
    const unsigned long long ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), ops, mem) != 0) {
        return std::nullopt; // out of memory
    }
    return QString::fromLatin1(out);
}
