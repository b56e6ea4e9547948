/*
 * Answers GET requests for the files of one folder, one request per connection. accept hooks up
 * each socket, read gathers bytes in m_buffers until the head is whole and logs the request, and
 * serve picks the reply: an error, the whole file or one byte range. stream then feeds the body as
 * the socket drains. Queued faults are used up one per request for a file that can be opened, and
 * change that reply. The work is driven by Qt signals, so an event loop has to run.
 */
#include "package_server.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A connection that sends more than this without finishing its head is dropped without a reply.
constexpr qsizetype kMaxHead = 16 * 1024;
constexpr qint64 kChunk = 64 * 1024;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Bad Request";
    }
}

// `length` is the number of body bytes the caller promises to send after the head. Every reply
// announces the close, which fits read() serving one request per socket.
QByteArray headPackageServer(int status, qint64 length, const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    return out;
}

// "bytes=<start>-" or "bytes=<start>-<end>": the first and last byte, or nothing when it is not one range.
std::optional<std::pair<qint64, qint64>> parseRange(const QByteArray& header, qint64 size)
{
    if (!header.startsWith("bytes="))
        return std::nullopt;
    // "bytes=0-99" splits into 0 and 99. A list such as "bytes=0-1,5-6" gives three parts and is
    // refused, and "bytes=-500" fails on its empty start. serve() answers these with the whole
    // file.
    const QList<QByteArray> parts = header.mid(6).split('-');
    if (parts.size() != 2)
        return std::nullopt;
    bool okStart = false;
    const qint64 start = parts[0].trimmed().toLongLong(&okStart);
    qint64 end = size - 1;
    if (!parts[1].trimmed().isEmpty()) {
        bool okEnd = false;
        // An end past the file is cut to the last byte: with 1000 bytes, 900-5000 becomes 900 to
        // 999.
        end = std::min(parts[1].trimmed().toLongLong(&okEnd), size - 1);
        if (!okEnd)
            return std::nullopt;
    }
    if (!okStart || start < 0)
        return std::nullopt;
    // The start may still lie past the end here; serve() turns that into a 416.
    return std::make_pair(start, end);
}

} // namespace

PackageServer::PackageServer(QString folder, std::optional<QSslConfiguration> tls, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_tls(std::move(tls))
{
    // Tests the member because `tls` has already been moved from.
    if (m_tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*m_tls);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // This signal comes once a socket has joined the pending queue, which is where accept() takes
    // it from.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &PackageServer::accept);
}

// Defined here because the header only forward-declares QTcpServer, and unique_ptr needs the
// complete type to delete it.
PackageServer::~PackageServer() = default;

bool PackageServer::listen(quint16 port)
{
    // Bound to the loopback address, so only this machine can connect. Port 0 lets the system
    // choose, and port() then tells which one it took.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 PackageServer::port() const
{
    return m_server->serverPort();
}

QString PackageServer::urlOf(const QString& name) const
{
    // Call listen() first; until then port() is 0.
    return QStringLiteral("%1://127.0.0.1:%2/packages/%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(name);
}

void PackageServer::injectFaults(int count, Fault fault)
{
    for (int i = 0; i < count; ++i)
        m_faults.append(fault);
}

std::optional<QSslConfiguration> PackageServer::loadTls(const QString& certificateFile, const QString& keyFile,
                                                        QString* error)
{
    QFile certificate(certificateFile);
    QFile keyText(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !keyText.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate or key file");
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificate.readAll(), QSsl::Pem);
    // Kept in a variable because the key may be parsed twice, while the file can be read through
    // only once.
    const QByteArray keyPem = keyText.readAll();
    QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    // QSslKey has to be told the algorithm and is null when the text does not fit it, so RSA is
    // tried first and then EC.
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("the certificate or key is not a PEM file this service can use");
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

void PackageServer::accept()
{
    // One signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The key is a plain pointer, and a later socket may get the same address, so the
            // entry has to go with the socket.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void PackageServer::read(QTcpSocket* socket)
{
    // Bytes after the one request are ignored. Without this test they would start a new buffer,
    // and a second head could write its reply into the first one.
    if (!m_buffers.contains(socket) && socket->property("served").toBool())
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kMaxHead) {
            m_buffers.remove(socket);
            socket->disconnectFromHost();
        }
        return;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // `buffer` refers into m_buffers and is gone after this, so the lines were copied out first.
    m_buffers.remove(socket);
    socket->setProperty("served", true);
    // value() gives empty text for missing words, so a short request line ends in the 405 or 404
    // reply and not in an index out of range.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request request;
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "range")
            request.range = value;
        else if (name == "if-range")
            request.ifRange = value;
    }
    // Logged before the method is checked, so requests() also holds those that are refused.
    m_requests.append(request);
    if (first.value(0) != "GET") {
        socket->write(headPackageServer(405, 0, {}));
        // The close waits until queued bytes are written, so the reply still goes out.
        socket->disconnectFromHost();
        return;
    }
    serve(socket, request);
}

QByteArray PackageServer::tagOf(const QString& path) const
{
    const QFileInfo info(path);
    // A file of 1000 bytes gives "1000-<modified ms>-0", quotes included. The last number lets a
    // fault change the tag while the file stays the same.
    return QByteArray('"' + QByteArray::number(info.size()) + '-' +
                      QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '-' +
                      QByteArray::number(m_tagGeneration) + '"');
}

void PackageServer::serve(QTcpSocket* socket, const Request& request)
{
    const QByteArray prefix = "/packages/";
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(prefix.size())));
    auto file = std::make_shared<QFile>(QDir(m_folder).filePath(name));
    // The tests look at the decoded name, so %2F counts as a slash. The file is opened only after
    // they pass.
    const bool nameOk = request.path.startsWith(prefix) && !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
                        name != QLatin1String(".") && name != QLatin1String("..");
    if (!nameOk || !QFileInfo(file->fileName()).isFile() || !file->open(QIODevice::ReadOnly)) {
        socket->write(headPackageServer(404, 0, {}));
        socket->disconnectFromHost();
        return;
    }
    // Taken after the 404 check, so a missing file uses up no fault. A fault that does not apply,
    // such as wrongRange on a request without a range, is still used up.
    const std::optional<Fault> fault =
        m_faults.isEmpty() ? std::nullopt : std::optional<Fault>(m_faults.takeFirst());
    // Raised before tagOf(), so this reply already carries the new tag. The counter is shared by
    // all files and is not set back.
    if (fault == Fault::newTag)
        ++m_tagGeneration;
    const qint64 size = file->size();
    const QByteArray tag = tagOf(file->fileName());
    if (fault == Fault::refuseRange) {
        socket->write(headPackageServer(416, 0, {{"Content-Range", QByteArray("bytes */" + QByteArray::number(size))}}));
        socket->disconnectFromHost();
        return;
    }

    std::optional<std::pair<qint64, qint64>> range;
    // When If-Range names another tag the range is dropped and the whole file goes out, so the
    // client does not join bytes of two versions.
    if (!request.range.isEmpty() && (request.ifRange.isEmpty() || request.ifRange == tag))
        range = parseRange(request.range, size);
    // With 1000 bytes, "bytes=1000-" becomes 1000 to 999 and gets a 416. In an empty file every
    // start is past the end.
    if (range && (range->first >= size || range->first > range->second)) {
        socket->write(headPackageServer(416, 0, {{"Content-Range", QByteArray("bytes */" + QByteArray::number(size))}}));
        socket->disconnectFromHost();
        return;
    }
    if (fault == Fault::wrongRange && range)
        range = std::make_pair(qint64(0), size - 1);

    qint64 start = 0;
    qint64 length = size;
    QByteArray out;
    if (range) {
        start = range->first;
        // Both ends are included, so 900 to 999 is 100 bytes.
        length = range->second - range->first + 1;
        out = headPackageServer(206, length,
                   {{"ETag", tag},
                    {"Accept-Ranges", "bytes"},
                    {"Content-Range", QByteArray("bytes " + QByteArray::number(start) + '-' +
                                                     QByteArray::number(range->second) + '/' +
                                                     QByteArray::number(size))}});
    } else {
        out = headPackageServer(200, length, {{"ETag", tag}, {"Accept-Ranges", "bytes"}});
    }
    socket->write(out);
    file->seek(start);
    // The head has promised `length` bytes, and only half follow. After a stall the socket stays
    // open until the other side closes it.
    if (fault == Fault::stall || fault == Fault::cut) {
        socket->write(file->read(length / 2));
        if (fault == Fault::cut)
            socket->disconnectFromHost();
        return;
    }
    stream(socket, file, length, true);
}

// Writes the body a chunk at a time as the socket drains, so a large package never sits in memory.
void PackageServer::stream(QTcpSocket* socket, std::shared_ptr<QFile> file, qint64 remaining, bool closeAfter)
{
    // The lambda is copied into each connection, so the count is shared; separate counts would
    // send bytes twice or close at the wrong time. The shared file likewise stays open as long as
    // a copy exists.
    auto left = std::make_shared<qint64>(remaining);
    QPointer<QTcpSocket> guard(socket);
    auto pump = [guard, file, left, closeAfter] {
        if (!guard)
            return;
        // Tops up only while less than 256 KiB is waiting in the socket, then leaves until a
        // signal reports that bytes went out.
        while (*left > 0 && guard->bytesToWrite() < 4 * kChunk) {
            const QByteArray chunk = file->read(std::min(kChunk, *left));
            // A read error or a file that has become shorter ends the body early; the connection
            // then closes before the promised length.
            if (chunk.isEmpty()) {
                *left = 0;
                break;
            }
            *left -= chunk.size();
            guard->write(chunk);
        }
        // More write signals can arrive after the last chunk; the property makes the close happen
        // once.
        if (*left == 0 && closeAfter && guard->property("closing").isNull()) {
            guard->setProperty("closing", true);
            guard->disconnectFromHost();
        }
    };
    // The socket is also the context object, so the connections and the file they hold go away
    // with it.
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, socket, pump);
    // Fills the queue for the first time; later calls come from the signals. An empty body is
    // closed right here.
    pump();
}
