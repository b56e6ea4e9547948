#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// A picture the user picked, ready to send: its encoded bytes and a file name for them.
struct PickedImage {
    QByteArray bytes;
    QString fileName;
};

// None when the user cancelled; throws (an AppException with a message for the user) when the picture
// cannot be opened or read.
using ImagePicker = std::function<QCoro::Task<std::optional<PickedImage>>(QWidget* context)>;

// One picture from the user's files, scaled down to fit within `maxSize` and encoded as JPEG at
// `quality`; or what a test installed.
QCoro::Task<std::optional<PickedImage>> pickImage(QWidget* context, QSize maxSize, int quality);
// nullptr: the system's file dialog again.
void setImagePicker(ImagePicker picker);

// A picture file's bytes decoded (turned upright), scaled down to fit within `maxSize` (never up) and
// encoded as JPEG; throws when the bytes are no picture.
QByteArray scaledJpeg(const QByteArray& source, QSize maxSize, int quality);
