/*
 * Finds one named part of a multipart form and copies its bytes out. formFile takes the boundary
 * from the content type, then goes from delimiter to delimiter and reads each part's
 * Content-Disposition until the name matches.
 */
#include "multipart_form.h"

#include <QList>

namespace {

QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

// The value of `key=` among the ;-separated parameters of a header value.
QByteArray parameter(const QByteArray& headerValue, const QByteArray& key)
{
    for (const QByteArray& piece : headerValue.split(';')) {
        const QByteArray trimmed = piece.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        // Only the name in the header is lower-cased, so callers have to pass `key` in lower case.
        if (equals > 0 && trimmed.left(equals).trimmed().toLower() == key) {
            return unquoted(trimmed.mid(equals + 1));
        }
    }
    return {};
}

} // namespace

std::optional<FormFile> formFile(const QByteArray& contentType, const QByteArray& body, const QByteArray& name)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) {
        return std::nullopt;
    }
    const QByteArray boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty() || boundary.size() > 200) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    qsizetype pos = body.indexOf(delimiter);
    // The first delimiter has to open the body or follow a line break. A body without one gives
    // -1, which also ends here.
    if (pos != 0 && (pos < 2 || body.mid(pos - 2, 2) != "\r\n")) {
        return std::nullopt;
    }
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--" || body.mid(pos, 2) != "\r\n") {
            return std::nullopt; // the closing delimiter, or garbage after one
        }
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0) {
            return std::nullopt;
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the data.
        const qsizetype dataEnd = body.indexOf(nextDelimiter, dataStart);
        if (dataEnd < 0) {
            return std::nullopt;
        }
        QByteArray partName;
        QByteArray fileName;
        // Splitting at the line feed leaves a CR at the end of each line; trimming the value
        // removes it.
        for (const QByteArray& line : body.mid(pos, headersEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-disposition") {
                const QByteArray value = line.mid(colon + 1).trimmed();
                partName = parameter(value, "name");
                fileName = parameter(value, "filename");
            }
        }
        // The first part of that name wins, and later ones are not looked at.
        if (partName == name) {
            return FormFile{body.mid(dataStart, dataEnd - dataStart), QString::fromUtf8(fileName)};
        }
        // Skips the line break only, so `pos` is on the dashes of the next delimiter, as it was
        // when the loop began.
        pos = dataEnd + 2;
    }
    return std::nullopt;
}
