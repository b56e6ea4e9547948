/*
 * Downloads an update package into a .part file next to the target and moves it into place once
 * size and checksum match. run() repeats attempt(), which sends one request and continues after
 * the bytes already on disk, then hands over to finish(). An UpdateException ends the run, while
 * other exceptions count as a failed try and are followed by a growing or custom wait chosen by
 * the backoff function. The .etag file records which server version the partial bytes belong to,
 * so it is written and removed together with them.
 */
#include "resumable_download.h"

#include "update_exception.h"
#include "utils/precise_sleep.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <memory>
#include <stdexcept>

namespace {

const QString kInterrupted = QStringLiteral("下载中断，已下载部分已保留，回到应用或点重试可继续");

// A failure of one attempt that a later attempt may overcome.
class AttemptFailure final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString readTag(const QString& path)
{
    // A missing or unreadable tag yields an empty string, and attempt() then sends no If-Range.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

} // namespace

// The side paths are built from m_target because the parameter has already been moved from. This
// needs m_target to be declared before m_part and m_tag in the class.
ResumableDownload::ResumableDownload(UpdateInfo info, QString target, UpdateDownloadOptions options)
    : m_info(std::move(info)), m_target(std::move(target)), m_part(m_target + QStringLiteral(".part")),
      m_tag(m_target + QStringLiteral(".etag")), m_options(std::move(options))
{
    // run() calls the function without testing it.
    if (!m_options.backoff)
        m_options.backoff = &UpdateService::defaultBackoff;
}

void ResumableDownload::dropPart()
{
    // Both go together: a tag left behind would vouch for bytes it does not describe.
    QFile::remove(m_part);
    QFile::remove(m_tag);
}

QCoro::Task<QString> ResumableDownload::run()
{
    QDir().mkpath(QFileInfo(m_target).absolutePath());
    // Lives in the coroutine frame, so a private manager outlasts all attempts. The object itself
    // must outlive the task too, since its members are used after each suspension.
    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager* network = m_options.network;
    if (!network) {
        own = std::make_unique<QNetworkAccessManager>();
        network = own.get();
    }
    // Counted apart: a restart costs no try and no waiting time, but has its own limit so that a
    // server cannot cause an endless loop.
    int failures = 0;
    int restarts = 0;
    for (;;) {
        QString failure;
        try {
            const Outcome outcome = co_await attempt(*network);
            if (outcome == Outcome::complete)
                co_return finish();
            if (outcome == Outcome::restart) {
                if (++restarts <= kMaxRestarts)
                    continue;
                throw UpdateException(kInterrupted, true);
            }
            // The reply ended without an error but too early; it is treated like a failed try.
            failure = QStringLiteral("连接提前结束");
        } catch (const UpdateException&) {
            // Final errors, such as a refused status or a wrong checksum from finish(), are not
            // retried.
            throw;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        qDebug().noquote() << QStringLiteral("更新包下载失败：") + failure;
        // With maxAttempts = 3 the third failure throws, after waits for backoff(1) and
        // backoff(2).
        if (++failures >= m_options.maxAttempts)
            throw UpdateException(kInterrupted, true);
        // The wait stands outside the handler because co_await is not allowed inside a catch
        // block; that is why the message is kept in failure.
        const auto wait = m_options.backoff(failures);
        co_await sleepAtLeast(wait);
    }
}

QCoro::Task<ResumableDownload::Outcome> ResumableDownload::attempt(QNetworkAccessManager& network)
{
    // A size below 1 means unknown, and each size check is then skipped.
    const qint64 size = m_info.size;
    qint64 offset = QFileInfo(m_part).exists() ? QFileInfo(m_part).size() : 0;
    // More bytes than listed cannot be the beginning of the right file.
    if (size >= 1 && offset > size) {
        dropPart();
        offset = 0;
    }
    // Everything is already there, so no request is sent; finish() still checks the content.
    if (size >= 1 && offset == size)
        co_return Outcome::complete;

    QNetworkRequest request{QUrl(m_info.url)};
    if (UpdateService::settings().ssl)
        request.setSslConfiguration(*UpdateService::settings().ssl);
    // The transfer time-out restarts with every byte: it is the idle limit, also for the reply to begin.
    request.setTransferTimeout(static_cast<int>(m_options.idleTimeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Asks for the rest: 1000 bytes on disk give "bytes=1000-". If-Range makes the server send the
    // whole file with status 200 if its version has changed, instead of a piece that does not fit.
    if (offset > 0) {
        request.setRawHeader("Range", QByteArray("bytes=" + QByteArray::number(offset) + "-"));
        const QString tag = readTag(m_tag);
        if (!tag.isEmpty())
            request.setRawHeader("If-Range", tag.toUtf8());
    }

    struct State {
        bool decided = false;
        std::optional<Outcome> early; // restart, decided from the head
        std::optional<int> refusedStatus;
        QFile part;
        qint64 received = 0;
        qint64 expected = 0;
        QString writeError;
        bool oversize = false; // the reply would pass the signed size
    };
    // Held by the coroutine and by the connected lambdas, so it stays valid for whichever ends
    // last.
    auto state = std::make_shared<State>();
    state->received = offset;
    // Becomes null if the reply is deleted while the coroutine waits, hence the tests before each
    // use.
    QPointer<QNetworkReply> reply = network.get(request);

    // Aborting from inside the reply's own signal upsets its bookkeeping: end it from the event loop.
    auto stop = [reply] {
        if (reply)
            QMetaObject::invokeMethod(
                reply.data(),
                [reply] {
                    if (reply && reply->isRunning())
                        reply->abort();
                },
                Qt::QueuedConnection);
    };
    // Judges the reply head once and opens the part file accordingly. Both metaDataChanged and
    // drain call it, and the decided flag turns later calls into no-ops.
    auto decide = [this, state, reply, offset, size, stop] {
        if (state->decided || !reply)
            return;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No HTTP status has arrived yet; a later call decides.
        if (!statusValue.isValid())
            return;
        state->decided = true;
        const int status = statusValue.toInt();
        if (status == 206 && offset > 0) {
            const QByteArray range = reply->rawHeader("Content-Range");
            const QByteArray expectedStart = "bytes " + QByteArray::number(offset) + "-";
            // Appending is right only if the piece starts exactly at the end of the file;
            // otherwise begin again from zero.
            if (!range.startsWith(expectedStart)) {
                dropPart();
                state->early = Outcome::restart;
                stop();
                return;
            }
            state->part.setFileName(m_part);
            if (!state->part.open(QIODevice::WriteOnly | QIODevice::Append))
                state->writeError = state->part.errorString();
        } else if (status == 416) {
            // The server cannot serve the requested range, so the bytes on disk are of no use for
            // resuming.
            dropPart();
            state->early = Outcome::restart;
            stop();
            return;
        } else if (status == 200) {
            // A 200 carries the whole file even if a range was requested, so old bytes and tag go
            // and counting starts at 0.
            dropPart();
            state->received = 0;
            const QByteArray tag = reply->rawHeader("ETag").trimmed();
            // Stored before the body arrives, so an interrupted download can already be resumed
            // with it.
            if (!tag.isEmpty()) {
                QFile tagFile(m_tag);
                if (tagFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    tagFile.write(tag);
            }
            state->part.setFileName(m_part);
            if (!state->part.open(QIODevice::WriteOnly | QIODevice::Truncate))
                state->writeError = state->part.errorString();
        } else {
            // The part file is not touched here and stays available for a later run.
            state->refusedStatus = status;
            stop();
            return;
        }
        if (!state->writeError.isEmpty()) {
            stop();
            return;
        }
        // A missing length reads as 0 and passes; drain then enforces the limit. For a 206 it
        // covers only the remainder: 400 bytes on disk plus 600 announced fit a size of 1000.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (size >= 1 && length + state->received > size) {
            state->oversize = true;
            stop();
            return;
        }
        state->expected = size >= 1 ? size : length + state->received;
    };
    auto drain = [this, state, reply, decide, stop, size] {
        // Opens the part file if the head has not been judged yet. For refused replies it stays
        // closed, so an error page never reaches the disk.
        decide();
        if (!reply || !reply->isOpen() || !state->part.isOpen() || !state->writeError.isEmpty())
            return;
        if (state->oversize)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // The signed size is all that is ever written, whatever the server announced or keeps sending.
        if (size >= 1 && state->received + chunk.size() > size) {
            state->oversize = true;
            stop();
            return;
        }
        if (state->part.write(chunk) != chunk.size()) {
            state->writeError = state->part.errorString();
            stop();
            return;
        }
        state->received += chunk.size();
        if (m_options.progress)
            m_options.progress(state->received, state->expected);
    };
    // The reply is also the context object, so the connections vanish with it.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, decide);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);

    co_await qCoro(reply.data()).waitForFinished();
    // Fetches bytes that arrived after the last readyRead.
    if (reply)
        drain();
    // Error and text are copied before the reply is released; a vanished reply counts as cancelled
    // and is retried.
    const QNetworkReply::NetworkError error = reply ? reply->error() : QNetworkReply::OperationCanceledError;
    const QString errorText = reply ? reply->errorString() : QString();
    if (reply)
        reply->deleteLater();
    // Closing keeps what arrived for the next attempt, also when this one failed.
    state->part.close();

    // The reasons noted in state come before the network error: stop() aborts the reply, which
    // would otherwise look like a stalled transfer.
    if (state->early)
        co_return *state->early;
    if (state->oversize) {
        dropPart();
        throw UpdateException(QStringLiteral("安装包大小与清单不符，请重试"));
    }
    if (state->refusedStatus)
        throw UpdateException(QStringLiteral("下载失败（HTTP %1）").arg(*state->refusedStatus));
    if (!state->writeError.isEmpty())
        throw AttemptFailure(state->writeError.toStdString());
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
        throw AttemptFailure("下载停滞");
    if (error != QNetworkReply::NoError)
        throw AttemptFailure(errorText.toStdString());
    if (!state->decided)
        throw AttemptFailure("no reply");
    // Measured on the closed file, so buffered bytes are included.
    if (size >= 1 && QFileInfo(m_part).size() < size)
        co_return Outcome::incomplete;
    co_return Outcome::complete;
}

QString ResumableDownload::finish()
{
    if (m_info.size >= 1 && QFileInfo(m_part).size() != m_info.size) {
        dropPart();
        throw UpdateException(QStringLiteral("安装包大小与清单不符，请重试"));
    }
    // Checked before the move, so a file with a wrong checksum never gets the target name.
    if (!UpdateService::verifyFile(m_part, m_info.sha256)) {
        dropPart();
        throw UpdateException(QStringLiteral("安装包校验失败（可能下载损坏），请重试"));
    }
    // QFile::rename does not overwrite an existing file, so an older target has to go first.
    QFile::remove(m_target);
    if (!QFile::rename(m_part, m_target))
        throw UpdateException(QStringLiteral("下载中断，已下载部分已保留，回到应用或点重试可继续"), true);
    // Removed only after the move; if the move fails, part and tag both remain for the next run.
    QFile::remove(m_tag);
    return m_target;
}
