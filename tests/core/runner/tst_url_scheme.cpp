/*
 * These tests check how a link scheme is registered for one desktop user, from the quoting of the
 * program path up to real desktop tools reading the result. Registration tests work in a temporary
 * folder tree that stands in for the user's data and config folders, and tools such as gio are run
 * with an environment pointing at that same tree. Two table-driven tests call the text functions
 * directly and touch no files. The others call RegisterUrlScheme and then read back the desktop
 * entry and the list of default applications.
 */
#include "services/platform/url_scheme_registration.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that can't be opened gives the same empty result as an empty file, so callers compare
// against content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are not created here, so callers make them first. The file is closed on return,
// which lets a process started afterwards read the full content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// One throwaway user. The order of the members matters: `where` is built from `root`, so `root`
// has to be declared first. The folders below `root` are not created here, so a test that needs
// one beforehand makes it itself.
struct UserFolders {
    QTemporaryDir root;
    UrlSchemeLocations where{root.filePath(QStringLiteral("data/applications")),
                             root.filePath(QStringLiteral("config/mimeapps.list"))};

    QString desktopFile() const { return where.applicationsDir + QStringLiteral("/norvane.desktop"); }
    // The data and config homes must stay in step with the paths in `where`, or the tools would
    // look in a different place from the one the registration wrote to. The system-wide search
    // paths point at a folder that is not created, which keeps applications installed on the
    // machine out of the answers.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("none")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("none")));
        env.insert(QStringLiteral("HOME"), root.path());
        // With a desktop name set, tools may also consult lists or settings specific to that
        // desktop, and the answer would depend on the session running the tests.
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        return env;
    }
    // What the desktop's own tool answers (an empty text when the tool is missing).
    QString run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(10'000))
            return QStringLiteral("<timed out>");
        // Only standard output is returned. Trimming drops the final line break, so callers can
        // compare with a plain name.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
};

// Gives the value of the first line that begins with the key, so "TryExec=" does not match. The 5
// is the length of "Exec=". Without such a line the result is empty and the caller's comparison
// fails.
QString execLine(const QByteArray& desktop)
{
    for (const QByteArray& line : desktop.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name without the suffix, and runs
// the latter once for each row.
class TstUrlScheme : public QObject {
    Q_OBJECT
private slots:
    void execArgumentsAreQuotedWhereTheRulesAsk_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("written");
        QTest::addRow("plain") << QStringLiteral("/opt/plindo/norvane") << QStringLiteral("/opt/plindo/norvane");
        // One reserved character, here the space, puts the whole path in quotes and not just the
        // part around it.
        QTest::addRow("space") << QStringLiteral("/home/lin/My Apps/norvane")
                               << QStringLiteral("\"/home/lin/My Apps/norvane\"");
        QTest::addRow("Chinese, no reserved character")
            << QStringLiteral("/home/林/应用/norvane") << QStringLiteral("/home/林/应用/norvane");
        // Inside quotes " ` $ \ take a backslash, and every backslash is then doubled as a value escape.
        QTest::addRow("quote and dollar") << QStringLiteral("/a \"b\" $HOME/norvane")
                                          << QStringLiteral(R"("/a \\"b\\" \\$HOME/norvane")");
        // The single backslash in the path becomes two by the quoting rule and four by the value
        // escape. A backquote gains one backslash, which is then doubled to two.
        QTest::addRow("backquote and backslash")
            << QStringLiteral(R"(/a`b`\c/norvane)") << QStringLiteral(R"("/a\\`b\\`\\\\c/norvane")");
        // A percent sign starts a field code such as %u, so a literal one is doubled. It does not
        // call for quotes.
        QTest::addRow("percent") << QStringLiteral("/opt/100%/norvane") << QStringLiteral("/opt/100%%/norvane");
        QTest::addRow("apostrophe") << QStringLiteral("/home/o'neil/norvane")
                                    << QStringLiteral("\"/home/o'neil/norvane\"");
        // A raw line break would end the Exec line early. It is written as the value escape \n
        // with a single backslash, inside quotes.
        QTest::addRow("line break") << QStringLiteral("/a\nb/norvane") << QStringLiteral("\"/a\\nb/norvane\"");
    }
    void execArgumentsAreQuotedWhereTheRulesAsk()
    {
        QFETCH(QString, path);
        QFETCH(QString, written);
        QCOMPARE(desktopExecArgument(path), written);
    }

    // GLib's desktop-entry reader (what a desktop session launches links with) gets back the exact path
    // and the link as one argument.
    void aDesktopLauncherRunsTheRegisteredPath()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
            QSKIP("gio is missing (scripts/install.sh installs libglib2.0-bin)");
        UserFolders user;
        // Puts a space, dollar sign, double quotes, backquotes and a backslash into one real
        // folder name, so a mistake in either escaping step makes the launcher look for a
        // different path.
        const QString folder = user.root.filePath(QStringLiteral("My Apps $HOME \"q\" `x` back\\slash"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/norvane");
        const QString record = user.root.filePath(QStringLiteral("arguments.txt"));
        QVERIFY(writeFile(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1'\n")
                                       .arg(record)
                                       .toUtf8()));
        // Without the execute permission the launcher could not start the script.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(RegisterUrlScheme(program, user.where));

        // The space is deliberate: if the link were split there, the record would hold three
        // lines, not two.
        const QString link = QStringLiteral("tavrel://shared?code=AB12CD34&x=a b");
        user.run(QStringLiteral("gio"), {QStringLiteral("launch"), user.desktopFile(), link});
        // The launch command can return before the program it started has run, so the record is
        // polled for.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 5000);
        // The shell creates the record before printf fills it, so its existence alone does not
        // mean that both lines are there.
        QTRY_COMPARE(QString::fromUtf8(readFile(record)).split(u'\n', Qt::SkipEmptyParts).size(), 2);
        const QStringList arguments = QString::fromUtf8(readFile(record)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(arguments.at(0), program);
        // Only the part before the space is compared, which leaves open whether the launcher
        // passes the space on as it is or percent-encoded.
        QVERIFY2(arguments.at(1).startsWith(QStringLiteral("tavrel://shared?code=AB12CD34")),
                 qPrintable(arguments.at(1)));
    }

    void theSchemeIsRegisteredForTheUser()
    {
        UserFolders user;
        const QString program = QStringLiteral("/opt/My Apps/norvane");
        QVERIFY(RegisterUrlScheme(program, user.where));
        const QByteArray desktop = readFile(user.desktopFile());
        // The field code stands outside the quotes, where the launcher replaces it with the link.
        QCOMPARE(execLine(desktop), QStringLiteral("\"/opt/My Apps/norvane\" %u"));
        // The line break at the front of the search text makes sure that the key starts its line.
        QVERIFY(desktop.contains("\nMimeType=x-scheme-handler/tavrel;\n"));
        QVERIFY(desktop.startsWith("[Desktop Entry]\n"));
        const QString icon = user.where.applicationsDir + QStringLiteral("/norvane.png");
        QVERIFY(desktop.contains(QByteArray("\nIcon=" + icon.toUtf8() + '\n')));
        QVERIFY(readFile(icon).startsWith("\x89PNG\r\n"));
        // The whole file is compared, so a stray line or a missing final line break fails too.
        QCOMPARE(readFile(user.where.mimeappsFile),
                 QByteArray("[Default Applications]\nx-scheme-handler/tavrel=norvane.desktop;\n"));

        if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
            QCOMPARE(user.run(QStringLiteral("xdg-mime"),
                              {QStringLiteral("query"), QStringLiteral("default"),
                               QStringLiteral("x-scheme-handler/tavrel")}),
                     QStringLiteral("norvane.desktop"));
        }

        // A later start from another place points the scheme there; the list keeps one line for it.
        QVERIFY(RegisterUrlScheme(QStringLiteral("/usr/bin/norvane"), user.where));
        // The new path has no reserved character, so the quotes are gone as well.
        QCOMPARE(execLine(readFile(user.desktopFile())), QStringLiteral("/usr/bin/norvane %u"));
        QCOMPARE(readFile(user.where.mimeappsFile),
                 QByteArray("[Default Applications]\nx-scheme-handler/tavrel=norvane.desktop;\n"));
    }

    void theDefaultsListKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Has no line break of its own, so each row spells out how the added line ends.
        const QByteArray ours = "x-scheme-handler/tavrel=norvane.desktop;";
        QTest::addRow("empty") << QByteArray() << "[Default Applications]\n" + ours + '\n';
        // Only the default group counts: the same key under another group stays, and the missing
        // group is appended after a blank line.
        QTest::addRow("other group only")
            << QByteArray("[Added Associations]\nx-scheme-handler/tavrel=other.desktop;\n")
            << "[Added Associations]\nx-scheme-handler/tavrel=other.desktop;\n\n[Default Applications]\n" + ours +
                   '\n';
        QTest::addRow("no final line break")
            << QByteArray("[Default Applications]\ntext/html=firefox.desktop")
            << "[Default Applications]\ntext/html=firefox.desktop\n" + ours;
        // The first entry is replaced where it stands. The later one is dropped although it has
        // spaces around the key, while the comment, the blank line and the other group stay.
        QTest::addRow("replaced in place, duplicates gone")
            << QByteArray("# mine\n[Default Applications]\nx-scheme-handler/tavrel=old.desktop;\n"
                          "text/html=firefox.desktop\n x-scheme-handler/tavrel = older.desktop\n\n"
                          "[Added Associations]\nx-scheme-handler/tavrel=old.desktop;\n")
            << "# mine\n[Default Applications]\n" + ours +
                   "\ntext/html=firefox.desktop\n\n[Added Associations]\nx-scheme-handler/tavrel=old.desktop;\n";
        QTest::addRow("added at the group's end, before its blank lines")
            << QByteArray("[Default Applications]\ntext/html=firefox.desktop\n\n\n[Other]\na=b\n")
            << "[Default Applications]\ntext/html=firefox.desktop\n" + ours + "\n\n\n[Other]\na=b\n";
        // The bytes 0xff and 0xfe would not survive a round trip through UTF-8 text. The added
        // line ends in a plain line feed even here.
        QTest::addRow("Windows line ends and bytes that are not UTF-8 stay")
            << QByteArray("[Default Applications]\r\ntext/plain=\xff\xfe.desktop\r\n")
            << "[Default Applications]\r\ntext/plain=\xff\xfe.desktop\r\n" + ours + '\n';
        // Guards against matching by prefix: tavrelx begins with our key but is a different
        // scheme.
        QTest::addRow("similar key untouched")
            << QByteArray("[Default Applications]\nx-scheme-handler/tavrelx=a.desktop\n")
            << "[Default Applications]\nx-scheme-handler/tavrelx=a.desktop\n" + ours + '\n';
    }
    void theDefaultsListKeepsEveryOtherLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(withDefaultApplication(before, "x-scheme-handler/tavrel=norvane.desktop;"), after);
    }

    void aListBehindALinkIsEditedWhereItLies()
    {
        UserFolders user;
        QVERIFY(QDir().mkpath(user.root.filePath(QStringLiteral("config"))));
        const QString real = user.root.filePath(QStringLiteral("dotfiles-mimeapps.list"));
        QVERIFY(writeFile(real, "[Default Applications]\ntext/html=firefox.desktop\n"));
        QVERIFY(QFile::link(real, user.where.mimeappsFile));
        QVERIFY(RegisterUrlScheme(QStringLiteral("/usr/bin/norvane"), user.where));
        // Saving by renaming a new file over this path would replace the link with an ordinary
        // file and leave the real list unchanged.
        QVERIFY(QFileInfo(user.where.mimeappsFile).isSymLink());
        QCOMPARE(readFile(real), QByteArray("[Default Applications]\ntext/html=firefox.desktop\n"
                                            "x-scheme-handler/tavrel=norvane.desktop;\n"));
    }

    void writeFailuresAreReportedNotFatal()
    {
        UserFolders user;
        // A folder where the list should be: nothing can be written there, and nothing is lost.
        QVERIFY(QDir().mkpath(user.where.mimeappsFile));
        QVERIFY(!RegisterUrlScheme(QStringLiteral("/usr/bin/norvane"), user.where));
        QVERIFY(QFileInfo(user.where.mimeappsFile).isDir());
        // The desktop entry is written even though the list could not be, so one failure does not
        // undo the other half.
        QVERIFY(QFileInfo::exists(user.desktopFile()));
        // An empty program path is reported through the same false result.
        QVERIFY(!RegisterUrlScheme(QString(), user.where));
    }
};

PLINDO_TEST(TstUrlScheme)
#include "tst_url_scheme.moc"
