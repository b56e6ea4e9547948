#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <memory>
#include <optional>

class QFile;
class QTcpServer;
class QTcpSocket;

// Serves update packages from a folder at /packages/<name> over HTTPS (plain HTTP only when no
// configuration is given, which the client refuses), with entity tags and single byte ranges
// (Range, If-Range, 206 and 416). In-process tests queue faults that the next requests play.
class PackageServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackageServer)

public:
    enum class Fault {
        stall,      // head and half the body, then silence with the connection open
        cut,        // head and half the body, then the connection closes
        wrongRange, // a ranged request gets 206 whose range starts at byte 0
        refuseRange, // 416
        newTag,     // the package changes its entity tag from this request on
    };
    struct Request {
        QByteArray path;
        QByteArray range;
        QByteArray ifRange;
    };

    PackageServer(QString folder, std::optional<QSslConfiguration> tls, QObject* parent = nullptr);
    ~PackageServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    // https://127.0.0.1:<port>/packages/<name>
    QString urlOf(const QString& name) const;

    void injectFaults(int count, Fault fault);
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Reads a PEM certificate chain and key (RSA or EC); nothing and `error` set when unusable.
    static std::optional<QSslConfiguration> loadTls(const QString& certificateFile, const QString& keyFile,
                                                    QString* error);

private:
    void accept();
    void read(QTcpSocket* socket);
    void serve(QTcpSocket* socket, const Request& request);
    void stream(QTcpSocket* socket, std::shared_ptr<QFile> file, qint64 remaining, bool closeAfter);
    QByteArray tagOf(const QString& path) const;

    QString m_folder;
    std::optional<QSslConfiguration> m_tls;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Fault> m_faults;
    QList<Request> m_requests;
    int m_tagGeneration = 0;
};
