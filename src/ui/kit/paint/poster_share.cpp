/*
 * Turns a card widget into a PNG file and tells the user how it went. Both public savers run
 * savePoster, which awaits writePosterImage and then closes the dialog and shows a bar. The card
 * is rendered on the calling thread, which must be the GUI thread, while encoding and file writing
 * run one after the other on the thread pool. Errors travel up as exceptions and end in savePoster
 * as an error bar.
 */
#include "poster_share.h"

#include "kit/pages/app_feedback.h"
#include "kit/sheets/modal_overlay.h"
#include "kit/sheets/user_save_folder.h"
#include "utils/app_exception.h"
#include "utils/clock.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDir>
#include <QPainter>
#include <QSaveFile>
#include <QtConcurrent>
#include <optional>

namespace {

// A poster could not be written; the message is for the user.
class PosterSaveError final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "PosterSaveError"; }
};

enum class WhenClosed { stillReport, endQuietly };

// Starts at the widget itself and climbs, so the innermost overlay wins; null when there is none
// or when the widget is null.
ModalOverlay* dialogHolding(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<ModalOverlay*>(w))
            return overlay;
    }
    return nullptr;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// Empty when written; else the system's reason.
QString writeWholePosterShare(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short count and the -1 of a failed write are both caught here. The reason is read before
    // cancelWriting so that it still describes the write.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // QSaveFile writes to a temporary file and commit renames it, so until this succeeds a file
    // already at the path stays as it was.
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

QCoro::Task<std::optional<QString>> writePosterImage(QPointer<QWidget> boundary, QString baseName)
{
    if (!boundary || boundary->size().isEmpty())
        co_return std::nullopt;
    const QImage image = renderPosterImage(boundary);
    // The worker gets its own reference to the image data, so the card may be destroyed while the
    // encoder runs.
    QFuture<QByteArray> encoding = QtConcurrent::run(&pngBytes, image);
    const QByteArray png = co_await encoding;
    if (png.isEmpty())
        co_return std::nullopt;
    const QString folder = posterSaveFolder();
    const QString path =
        QDir::toNativeSeparators(QDir(folder).filePath(posterFileName(baseName, clockNow().toMSecsSinceEpoch())));
    QFuture<QString> writing = QtConcurrent::run(&writeWholePosterShare, path, png);
    const QString failure = co_await writing;
    if (!failure.isEmpty())
        throw PosterSaveError(QStringLiteral("海报文件没有写入成功（%1）").arg(failure));
    co_return path;
}

namespace {

QCoro::Task<void> savePoster(QWidget* context, PosterBoundaryKey boundaryKey, QString baseName, WhenClosed whenClosed)
{
    // Taken before any wait: the bar belongs to the window and must show even after the dialog is gone.
    const QPointer<QWidget> messenger = context ? context->window() : nullptr;
    // Guarded pointers, because each of these widgets may be deleted during the wait; the raw
    // context is not touched after this line.
    const QPointer<ModalOverlay> dialog = dialogHolding(context);
    const QPointer<QWidget> boundary = boundaryKey.boundary();
    try {
        QCoro::Task<std::optional<QString>> writing = writePosterImage(boundary, baseName);
        const std::optional<QString> path = co_await writing;
        if (!path)
            co_return;
        // Also false when the context never stood in a dialog: endQuietly then shows no bar
        // although the file was written.
        const bool open = dialog && !dialog->isFinished();
        if (!open && whenClosed == WhenClosed::endQuietly)
            co_return;
        // Only the poster's own dialog is closed: whatever the user opened after closing it stays.
        if (open)
            dialog->closeWith(*path);
        if (messenger)
            showSuccessBar(messenger, QStringLiteral("海报已保存到：") + *path);
    } catch (...) {
        if (messenger)
            showErrorBar(messenger, QStringLiteral("分享没有成功"), std::current_exception());
    }
}

} // namespace

QImage renderPosterImage(QWidget* boundary)
{
    // A card of 400 x 600 gives an image of 1200 x 1800. With the ratio set, the widget still
    // paints in its own 400 x 600 coordinates.
    QImage image(boundary->size() * kPosterPixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kPosterPixelRatio);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the ground transparent wherever the card
    // itself paints nothing.
    boundary->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString posterFileName(const QString& baseName, qint64 epochMs)
{
    // Characters are swapped one for one, so the length stays the same: "a/b:c" at 1700 becomes
    // "a-b-c_1700.png", and an empty name becomes "_1700.png".
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString name = baseName;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = u'-';
    }
    return name + u'_' + QString::number(epochMs) + QStringLiteral(".png");
}

QString posterSaveFolder()
{
    std::optional<QString> folder = userSaveFolder();
    if (!folder)
        throw PosterSaveError(QStringLiteral("找不到可以保存海报的文件夹"));
    return *folder;
}

QCoro::Task<void> sharePosterImage(QWidget* context, PosterBoundaryKey boundaryKey, QString baseName)
{
    return savePoster(context, std::move(boundaryKey), std::move(baseName), WhenClosed::stillReport);
}

QCoro::Task<void> saveCheckinPosterImage(QWidget* context, PosterBoundaryKey boundaryKey, QString baseName)
{
    return savePoster(context, std::move(boundaryKey), std::move(baseName), WhenClosed::endQuietly);
}
