#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <utility>

// The request line and headers of one HTTP/1.x request, as read off the connection.
struct HttpRequestHead {
    QByteArray method;
    QByteArray target;
    int minorVersion = 1; // HTTP/1.<minorVersion>
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<qint64> contentLength;

    // The first header of that name (compared without regard to case), trimmed; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // Whether the connection stays open after the reply (HTTP/1.1 unless "close"; 1.0 only on request).
    bool keepAlive() const;
    bool expectsContinue() const;
};

enum class HeadParse {
    Incomplete, // more bytes needed
    Complete,
    TooLarge,    // no end of the head within the limit
    Malformed,   // not a request head this service reads
    Unsupported, // a body framing other than Content-Length (chunked)
};

// Reads a head at the start of `buffer` (empty lines before it are skipped). On Complete, `consumed` is the
// number of bytes up to and including the blank line that ends it.
HeadParse parseRequestHead(const QByteArray& buffer, qsizetype maxBytes, HttpRequestHead& head, qsizetype& consumed);
