/*
 * Turns a picture file chosen by the user into an upright JPEG of bounded size. An installed
 * picker takes precedence; otherwise the file dialog supplies a path, and the file is checked for
 * size, read whole and passed through the decoder and encoder. Cancelling gives an empty result,
 * while an unusable file throws an error whose message can be shown.
 */
#include "image_picker.h"

#include "kit/sheets/file_open_picker.h"
#include "utils/app_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

// The picture could not be had; the message is for the user.
class ImagePickError final : public AppException {
public:
    using AppException::AppException;
    const char* kindName() const noexcept override { return "ImagePickError"; }
};

// Photos straight off a camera are far below this; a bigger file is not read into memory at all.
constexpr qint64 kMaxSourceBytes = 64 * 1024 * 1024;

// Holds the replacement picker for the whole process. It starts empty, which means the file dialog
// is used.
ImagePicker& installedPickerImagePicker()
{
    static ImagePicker picker;
    return picker;
}

QCoro::Task<std::optional<PickedImage>> fromFileDialog(QWidget* context, QSize maxSize, int quality)
{
    FileOpenFilter filter{QStringLiteral("图片"),
                          {QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                           QStringLiteral("image/webp"), QStringLiteral("image/bmp")},
                          {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                           QStringLiteral("webp"), QStringLiteral("bmp")}};
    const std::optional<QString> path = co_await pickFileToOpen(context, std::move(filter));
    if (!path)
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImagePickError(QStringLiteral("这张图片打不开"));
    // Checked before reading, so an oversized file costs no memory.
    if (file.size() > kMaxSourceBytes)
        throw ImagePickError(QStringLiteral("这张图片太大了"));
    const QByteArray source = file.readAll();
    // The suffix is replaced because the bytes are now JPEG whatever the source was:
    // "trip.day1.png" becomes "trip.day1.jpg".
    co_return PickedImage{scaledJpeg(source, maxSize, quality), QFileInfo(*path).completeBaseName() + QStringLiteral(".jpg")};
}

} // namespace

QCoro::Task<std::optional<PickedImage>> pickImage(QWidget* context, QSize maxSize, int quality)
{
    // A copy is held across the wait, so replacing the picker meanwhile does not destroy the one
    // still running. It gets neither the size limit nor the quality.
    if (const ImagePicker picker = installedPickerImagePicker())
        co_return co_await picker(context);
    co_return co_await fromFileDialog(context, maxSize, quality);
}

void setImagePicker(ImagePicker picker)
{
    installedPickerImagePicker() = std::move(picker);
}

QByteArray scaledJpeg(const QByteArray& source, QSize maxSize, int quality)
{
    QBuffer buffer;
    buffer.setData(source);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so the width and height compared below are those
    // of the upright picture.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw ImagePickError(QStringLiteral("这不是能识别的图片"));
    // With a limit of 1024 x 1024, a picture of 4000 x 3000 becomes 1024 x 768, and one of 800 x
    // 600 is left alone.
    if (image.width() > maxSize.width() || image.height() > maxSize.height())
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: transparent parts become white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so painting is finished before `flat` is
        // copied.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "JPEG", quality))
        throw ImagePickError(QStringLiteral("图片没有处理成功"));
    return bytes;
}
