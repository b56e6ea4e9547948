#pragma once

#include "update/update_info.h"
#include "update/update_service.h"

#include <QByteArray>
#include <QString>
#include <memory>

class PackageServer;
class QTemporaryDir;

// A publisher key pair of the tests' own (fixed seed) and the service settings that trust it; restores the
// process-wide update settings when it goes.
class UpdateTestKit final {
public:
    UpdateTestKit();
    ~UpdateTestKit();
    UpdateTestKit(const UpdateTestKit&) = delete;
    UpdateTestKit& operator=(const UpdateTestKit&) = delete;

    static QString publicKey();
    // Base64 signature of the entry's full signed message with the test key.
    static QString sign(const UpdateInfo& info);
    // The same over the first message format, which leaves out the notes and the minimum build.
    static QString signPackageOnly(const UpdateInfo& info);
    static UpdateInfo signedEntry(qint64 build, const QString& url, const QByteArray& package);

    // A package server over HTTPS with the test certificate, trusted by the update settings.
    PackageServer& packages();
    QString packageFolder() const;
    QString putPackage(const QString& name, const QByteArray& bytes); // its URL
    QString downloadFolder() const;

private:
    UpdateService::Settings m_saved;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PackageServer> m_packages;
};

QByteArray sha256Hex(const QByteArray& bytes);
// Deterministic bytes of the given length.
QByteArray packageBytes(qsizetype length);

#include "update/update_exception.h"

#include <QCoro/QCoroTask>
#include <optional>

// The result of a self-update task, with the exception's message and flag when it threw.
template <typename T> struct UpdateResult {
    std::optional<T> value;
    QString message;
    bool retryable = false;
    bool threw = false;
};

template <typename T> QCoro::Task<UpdateResult<T>> captureUpdate(QCoro::Task<T> task)
{
    UpdateResult<T> out;
    try {
        out.value = co_await task;
    } catch (const UpdateException& e) {
        out.threw = true;
        out.message = e.message();
        out.retryable = e.retryable();
    } catch (const std::exception& e) {
        out.threw = true;
        out.message = QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    co_return out;
}

template <typename T> UpdateResult<T> waitUpdate(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureUpdate(std::move(task)));
}
