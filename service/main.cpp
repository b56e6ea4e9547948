/*
 * Runs the service as a console process: reads the command line, starts the account and sync
 * service, starts a second HTTPS listener for update packages if asked to, and enters the event
 * loop. Arguments refused here end the process with 2 and a listener that cannot start with 1,
 * both with a line on stderr. The servers are locals of main, so they live until the event loop
 * returns. The package options are checked after the main service has started.
 */
#include "http/package_server.h"
#include "local_service.h"

#include <QDir>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the default data folder is looked up: that path contains the application
    // name, so another name would mean another folder and an empty database.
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
    const QCommandLineOption certOption(QStringLiteral("cert"),
                                        QStringLiteral("PEM certificate (chain) for TLS; needed off loopback."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM private key of the certificate."),
                                       QStringLiteral("file"));
    const QCommandLineOption packagePortOption(
        QStringLiteral("package-port"),
        QStringLiteral("Port of the HTTPS listener serving update packages from <data>/packages (loopback)."),
        QStringLiteral("port"));
    const QCommandLineOption packageCertOption(QStringLiteral("package-cert"),
                                               QStringLiteral("PEM certificate of the package listener."),
                                               QStringLiteral("file"));
    const QCommandLineOption packageKeyOption(QStringLiteral("package-key"),
                                              QStringLiteral("PEM private key of the package listener."),
                                              QStringLiteral("file"));
    parser.addOptions({portOption, dataOption, bindOption, certOption, keyOption, packagePortOption,
                       packageCertOption, packageKeyOption});
    // Ends the process itself for --help and for unknown options, so the code below runs with a
    // parsed command line only.
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    // Read as a wider number and checked before the cast to 16 bits: 70000 is refused here, where
    // a bare cast would turn it into 4464. Negative or non-numeric text clears portOk.
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(bindOption));
    if (!portOk || port > 65535 || address.isNull()) {
        err << "plindo-service: invalid --port or --bind\n";
        return 2;
    }
    QString dataDir = parser.value(dataOption);
    if (dataDir.isEmpty()) {
        // Also reached when --data is given with an empty value.
        dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }

    // Refuses one without the other. With neither given the check passes and both paths below are
    // empty.
    if (parser.isSet(certOption) != parser.isSet(keyOption)) {
        err << "plindo-service: --cert and --key go together\n";
        return 2;
    }
    LocalService::Options options{dataDir, PasswordHashCost::Standard};
    options.tlsCertificateFile = parser.value(certOption);
    options.tlsKeyFile = parser.value(keyOption);
    LocalService service(options);
    if (!service.start(static_cast<quint16>(port), address)) {
        err << "plindo-service: " << service.errorString() << '\n';
        return 1;
    }
    // Declared outside the block so that the listener, once made, outlives it and serves while the
    // event loop runs.
    std::unique_ptr<PackageServer> packages;
    if (parser.isSet(packagePortOption)) {
        bool packagePortOk = false;
        const uint packagePort = parser.value(packagePortOption).toUInt(&packagePortOk);
        QString tlsError;
        // Loaded before the port is judged, so one message can cover all three options; an option
        // that was left out arrives as an empty path, and the loader's own error, if any, is added
        // in brackets.
        const auto tls = PackageServer::loadTls(parser.value(packageCertOption), parser.value(packageKeyOption),
                                                &tlsError);
        if (!packagePortOk || packagePort > 65535 || !tls) {
            err << "plindo-service: the package listener needs --package-port, --package-cert and --package-key"
                << (tlsError.isEmpty() ? QString() : QStringLiteral(" (") + tlsError + QLatin1Char(')')) << '\n';
            return 2;
        }
        packages = std::make_unique<PackageServer>(QDir(dataDir).filePath(QStringLiteral("packages")), tls);
        if (!packages->listen(static_cast<quint16>(packagePort))) {
            err << "plindo-service: cannot listen for packages on port " << packagePort << '\n';
            // Returning here also destroys the main service, which is already running: the process
            // does not go on without a package listener it was asked for.
            return 1;
        }
        QTextStream(stdout) << "plindo-service packages at " << packages->urlOf(QString()) << Qt::endl;
    }
    // Printed once everything asked for has started, and flushed before the event loop takes over.
    QTextStream(stdout) << "plindo-service listening on " << service.baseUrl() << ", data in " << dataDir
                        << Qt::endl;
    return app.exec();
}
