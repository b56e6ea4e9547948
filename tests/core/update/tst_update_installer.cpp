/*
 * Installs test packages into a throw-away installation with the real scripts, and checks the text
 * of the PowerShell script without running it. setUpInstallation() writes an "old" program, starts
 * a short sleep as the running application, and hands UpdateService a platform that reports this
 * process, program and temporary folder. install() returns while the script is still waiting for
 * that process to end, so the slots poll for what the script does later. The restarted program
 * writes ran.txt beside itself, which tells the slots which version was started.
 */
#include "test_registry.h"
#include "update/update_exception.h"
#include "update/update_platform.h"
#include "update/update_scripts.h"
#include "update/update_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The system's processes, but this test's installation, process and temporary folder.
class TestInstallPlatform final : public UpdatePlatform {
public:
    TestInstallPlatform(qint64 pid, QString executable, QString temp)
        : m_pid(pid), m_executable(std::move(executable)), m_temp(std::move(temp))
    {
    }
    // Commands are passed to the real system, so unpacking and the script really run; the three
    // values below are what the test replaces.
    RunResult runAndWait(const QString& program, const QStringList& arguments) override
    {
        return m_system.runAndWait(program, arguments);
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        return m_system.startDetached(program, arguments);
    }
    // The script waits for this process to end. The test's own id would keep it waiting for as
    // long as the test runs.
    qint64 processId() const override { return m_pid; }
    QString executablePath() const override { return m_executable; }
    QString tempFolder() const override { return m_temp; }

private:
    SystemUpdatePlatform m_system;
    qint64 m_pid;
    QString m_executable;
    QString m_temp;
};

void writeFileUpdateInstaller(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    file.close();
    // The script starts the program directly, so the execute permission must be set before packing
    // or installing.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Trimmed because echo ends its output with a line feed. Texts compared with the result have to be
// trimmed as well.
QByteArray readFileUpdateInstaller(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// A program that records which version of it ran, beside itself.
QByteArray programSaying(const QByteArray& word)
{
    // The path is taken from $0 and quoted, so ran.txt lands in the program's own folder even when
    // its name has spaces and quotes.
    return "#!/bin/sh\necho " + word + " > \"$(dirname \"$0\")/ran.txt\"\n";
}

bool zipFolder(const QString& folder, const QString& zipPath)
{
    QProcess zip;
    // Zipping "." from inside the folder keeps its own name and the temporary path out of the
    // archive.
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), zipPath, QStringLiteral(".")});
    // A time-out after 20 s, a failed start and an exit code other than 0 all give false.
    return zip.waitForFinished(20000) && zip.exitCode() == 0;
}

// Serves as the folder name of the installation. It mixes both forms of command substitution, a
// variable, and straight and curly quotes; a script that quoted it badly would create PWNED or
// miss the folder.
const QString kHostile = QStringLiteral("inst $(touch PWNED) `touch PWNED2` it's ‘q’ $HOME");

} // namespace

class TstUpdateInstaller final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_install;
    QProcess m_running; // stands for the application the script waits for

    QString path(const QString& relative) const { return QDir(m_dir->path()).filePath(relative); }

    void setUpInstallation()
    {
        m_install = path(kHostile);
        writeFileUpdateInstaller(m_install + QStringLiteral("/norvane"), programSaying("old"), true);
        writeFileUpdateInstaller(m_install + QStringLiteral("/old.txt"), "old");
        // Long enough for a slot to look at the installation before copying may begin.
        m_running.start(QStringLiteral("sleep"), {QStringLiteral("0.3")});
        // The process id is valid only once the process has started, so the platform is built
        // after this.
        QVERIFY(m_running.waitForStarted());
        UpdateService::setPlatform(std::make_unique<TestInstallPlatform>(
            m_running.processId(), m_install + QStringLiteral("/norvane"), path(QStringLiteral("tmp"))));
        QDir().mkpath(path(QStringLiteral("tmp")));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Lets the sleep end by itself before its QProcess is started again in the next slot.
        m_running.waitForFinished(3000);
        // The test platform holds paths inside m_dir, so it is taken away before the folder is
        // deleted.
        UpdateService::setPlatform(nullptr);
        m_dir.reset();
    }

    void replacesTheInstallationAndRestartsIt()
    {
        setUpInstallation();
        // This package wraps its files in a folder, "Plindo", yet they must land directly in the
        // installation. The next slot packs the program at the top level, so both layouts are
        // covered.
        writeFileUpdateInstaller(path(QStringLiteral("pkg/Plindo/norvane")), programSaying("new"), true);
        writeFileUpdateInstaller(path(QStringLiteral("pkg/Plindo/new.txt")), "new");
        QVERIFY(zipFolder(path(QStringLiteral("pkg")), path(QStringLiteral("p.zip"))));

        QCOMPARE(UpdateService::install(path(QStringLiteral("p.zip"))), QStringLiteral("ok"));
        // Nothing is copied while the application still runs.
        QVERIFY(!QFile::exists(m_install + QStringLiteral("/new.txt")));
        // A missing ran.txt reads as empty, so polling goes on until the new program has run. By
        // then the copying is over, and the next two lines need no polling.
        QTRY_COMPARE_WITH_TIMEOUT(readFileUpdateInstaller(m_install + QStringLiteral("/ran.txt")), QByteArray("new"), 15000);
        QCOMPARE(readFileUpdateInstaller(m_install + QStringLiteral("/new.txt")), QByteArray("new"));
        // Files that the package does not contain stay: the update is laid over the installation
        // and does not empty it first.
        QCOMPARE(readFileUpdateInstaller(m_install + QStringLiteral("/old.txt")), QByteArray("old"));
        // Removing the work folder is a step of its own in the script and may end after the
        // restart, so it is polled as well.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(UpdateService::workFolder()), 15000);
        QVERIFY(!UpdateService::takeInstallFailure());
        // No part of the hostile folder name ran as a command.
        QVERIFY(!QFile::exists(QStringLiteral("PWNED")) && !QFile::exists(QStringLiteral("PWNED2")));
        // The names above are looked up in the test's working folder, these in the root, where a
        // detached script may be running.
        QVERIFY(!QFile::exists(QStringLiteral("/PWNED")) && !QFile::exists(QStringLiteral("/PWNED2")));
    }

    void failedCopyIsRolledBackAndReportedOnce()
    {
        setUpInstallation();
        writeFileUpdateInstaller(m_install + QStringLiteral("/data/keep.txt"), "keep");
        // A file where the installation has a folder: the copy fails part-way.
        writeFileUpdateInstaller(path(QStringLiteral("pkg/norvane")), programSaying("new"), true);
        // The installation has a folder "data" holding keep.txt, and a file cannot be copied over
        // a folder.
        writeFileUpdateInstaller(path(QStringLiteral("pkg/data")), "not a folder");
        QVERIFY(zipFolder(path(QStringLiteral("pkg")), path(QStringLiteral("p.zip"))));

        QCOMPARE(UpdateService::install(path(QStringLiteral("p.zip"))), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(UpdateService::failureMarkerPath()), 15000);
        // The old program has to be started again after the rollback, so that a failed update does
        // not leave the user without the application.
        QTRY_COMPARE_WITH_TIMEOUT(readFileUpdateInstaller(m_install + QStringLiteral("/ran.txt")), QByteArray("old"), 15000);
        QCOMPARE(readFileUpdateInstaller(m_install + QStringLiteral("/norvane")), programSaying("old").trimmed());
        QCOMPARE(readFileUpdateInstaller(m_install + QStringLiteral("/data/keep.txt")), QByteArray("keep"));
        // Taking the failure also clears it, so the second call finds nothing and the user is told
        // once.
        QVERIFY(UpdateService::takeInstallFailure());
        QVERIFY(!UpdateService::takeInstallFailure());
    }

    void packagesThatCannotBeInstalled()
    {
        setUpInstallation();
        // A sound archive without the main program: it unpacks, and the check of its content has
        // to stop it.
        writeFileUpdateInstaller(path(QStringLiteral("pkg/readme.txt")), "no program");
        QVERIFY(zipFolder(path(QStringLiteral("pkg")), path(QStringLiteral("p.zip"))));
        try {
            UpdateService::install(path(QStringLiteral("p.zip")));
            QFAIL("installed a package without the main program");
        } catch (const UpdateException& e) {
            QCOMPARE(e.message(), QStringLiteral("更新包内容异常（未找到主程序）"));
        }
        writeFileUpdateInstaller(path(QStringLiteral("broken.zip")), "not a zip at all");
        try {
            UpdateService::install(path(QStringLiteral("broken.zip")));
            QFAIL("installed a broken package");
        } catch (const UpdateException& e) {
            // The text after the prefix comes from the unpacking step, so the test asks only that
            // there is some.
            QVERIFY2(e.message().startsWith(QStringLiteral("解压更新包失败：")) &&
                         e.message().size() > QStringLiteral("解压更新包失败：").size(),
                     qPrintable(e.message()));
        }
        // Both packages were refused before anything was copied into the installation.
        QCOMPARE(readFileUpdateInstaller(m_install + QStringLiteral("/old.txt")), QByteArray("old"));
    }

    void powershellScriptHoldsHostilePaths()
    {
        UpdateScriptPaths p;
        p.processId = 4242;
        p.source = QStringLiteral("C:\\T\\tavrel_update\\stage\\it's $(calc) `x`");
        p.installation = QStringLiteral("C:\\Apps\\‘Plin’do‛‚");
        p.executable = p.installation + QStringLiteral("\\norvane.exe");
        p.work = QStringLiteral("C:\\T\\tavrel_update");
        p.backup = p.work + QStringLiteral("\\backup");
        p.failureMarker = QStringLiteral("C:\\T\\tavrel_update_failed");
        // Splitting text that ends with a line feed leaves an empty last element, which the next
        // line relies on.
        const QStringList lines = UpdateScripts::powershell(p).split(QLatin1Char('\n'));
        QCOMPARE(lines.last(), QString()); // every line ends with a line feed
        QCOMPARE(lines[1], QStringLiteral(
                               "while (Get-Process -Id 4242 -ErrorAction SilentlyContinue) { Start-Sleep -Milliseconds 300 }"));
        // PowerShell takes curly quotes for single quotes too, so each kind is doubled: "it's"
        // becomes "it''s" and "‘Plin’" becomes "‘‘Plin’’". Inside single quotes "$(calc)" and
        // backticks stay plain text.
        QVERIFY(lines.contains(QStringLiteral("  Get-ChildItem -LiteralPath 'C:\\T\\tavrel_update\\stage\\it''s $(calc) "
                                              "`x`' -Force | Copy-Item -Destination 'C:\\Apps\\‘‘Plin’’do‛‛‚‚' "
                                              "-Recurse -Force")));
        QVERIFY(lines.contains(QStringLiteral(
            "Start-Process -FilePath 'C:\\Apps\\‘‘Plin’’do‛‛‚‚\\norvane.exe' -ErrorAction SilentlyContinue")));
        QVERIFY(lines.contains(QStringLiteral(
            "Remove-Item -LiteralPath 'C:\\T\\tavrel_update' -Recurse -Force -ErrorAction SilentlyContinue")));
        QCOMPARE(UpdateScripts::powershellLiteral(QStringLiteral("a'b’c")), QStringLiteral("'a''b’’c'"));
        // A POSIX shell has no escape inside single quotes, so the literal is closed, an escaped
        // quote is added and it is opened again: "a'b" becomes 'a'\''b'.
        QCOMPARE(UpdateScripts::shellLiteral(QStringLiteral("a'b $(x)")), QStringLiteral("'a'\\''b $(x)'"));
    }
};

PLINDO_TEST(TstUpdateInstaller)
#include "tst_update_installer.moc"
