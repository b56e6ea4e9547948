#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct FormFile {
    QByteArray bytes;
    QString fileName;
};

// The part called `name` of a multipart/form-data body; none when the content type is not such a form,
// the body is malformed or has no such part.
std::optional<FormFile> formFile(const QByteArray& contentType, const QByteArray& body, const QByteArray& name);
