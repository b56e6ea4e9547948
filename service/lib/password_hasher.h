#pragma once

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

enum class PasswordHashCost;

// Argon2id hashing and checking on a small pool of its own: a hash takes a noticeable fraction of a
// second, and on the service thread every other request would wait for it. The queue is bounded; a full
// one refuses new work rather than growing.
class PasswordHasher final {
public:
    explicit PasswordHasher(PasswordHashCost cost);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // The libsodium crypto_pwhash string, or none when out of memory. Nothing when the queue is full.
    std::optional<QFuture<std::optional<QString>>> hash(QString password);
    // Whether the password matches the stored string. An empty `storedHash` (no such account) is checked
    // against a dummy hash of the same cost, so that an unknown address answers as slowly as a known one.
    std::optional<QFuture<bool>> verify(QString storedHash, QString password);

    // On the calling thread.
    static std::optional<QString> hashNow(PasswordHashCost cost, const QString& password);

private:
    bool reserve();
    QString dummyHash();

    PasswordHashCost m_cost;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<int>> m_queued = std::make_shared<std::atomic<int>>(0);
    std::once_flag m_dummyOnce;
    QString m_dummyHash;
};
