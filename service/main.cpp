#include "local_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plindo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plindo local service: accounts and record sync over HTTP."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8787)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder holding the database."),
                                        QStringLiteral("dir"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1, loopback only)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    parser.addOptions({portOption, dataOption, bindOption});
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(bindOption));
    if (!portOk || port > 65535 || address.isNull()) {
        err << "plindo-service: invalid --port or --bind\n";
        return 2;
    }
    QString dataDir = parser.value(dataOption);
    if (dataDir.isEmpty()) {
        dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }

    LocalService service(LocalService::Options{dataDir, PasswordHashCost::Standard});
    if (!service.start(static_cast<quint16>(port), address)) {
        err << "plindo-service: " << service.errorString() << '\n';
        return 1;
    }
    QTextStream(stdout) << "plindo-service listening on " << address.toString() << ':' << service.port() << ", data in "
                        << dataDir << Qt::endl;
    return app.exec();
}
