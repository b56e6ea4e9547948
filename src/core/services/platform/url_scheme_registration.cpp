/*
 * Registers the link handler by writing an icon, a desktop entry that points at it and the
 * executable, and one line in the user's mimeapps list. Writes go through a helper that compares
 * first and replaces the file atomically. The list belongs to other programs too, so its text is
 * read, edited in memory by a pure function and written back whole. A failed icon or desktop entry
 * does not stop the later steps but still makes the result false.
 */
#include "url_scheme_registration.h"

#include "runner_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kDesktopFileName = QStringLiteral("norvane.desktop");
const QString kIconFileName = QStringLiteral("norvane.png");
const QString kIconResource = QStringLiteral(":/assets/icons/norvane-256.png");
constexpr QByteArrayView kHandlerEntry = "x-scheme-handler/tavrel=norvane.desktop;";
constexpr QByteArrayView kDefaultGroup = "[Default Applications]";

// The escapes of a desktop entry's string values.
QString escapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

bool needsQuoting(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    return false;
}

QByteArray desktopEntry(const QString& executablePath, const QString& iconPath)
{
    // Both values go in through one arg() call, so a "%2" inside the path is not taken for a place
    // marker. %u has no digit, so arg() leaves it for the launcher to fill with the link.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Plindo\n"
                                        "Exec=%1 %u\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "MimeType=x-scheme-handler/tavrel;\n")
                             .arg(desktopExecArgument(executablePath), escapeValue(iconPath));
    return text.toUtf8();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Through a temporary file and a rename, so a reader never sees half a file; unchanged files stay as
// they are.
bool writeIfChanged(const QString& path, const QByteArray& content)
{
    // A missing file reads as empty too, so existence is checked before the contents are compared.
    if (QFileInfo::exists(path) && readAll(path) == content)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcRunner).noquote() << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

QByteArrayView keyOf(QByteArrayView line)
{
    // A line without '=' gets an empty key, which cannot match the handler's key, so blank lines
    // and comments without '=' pass through untouched.
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArrayView() : line.first(eq).trimmed();
}

bool isGroupHeader(QByteArrayView line)
{
    return line.trimmed().startsWith('[');
}

} // namespace

UrlSchemeLocations UrlSchemeLocations::forCurrentUser()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications"),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list")};
}

QString desktopExecArgument(const QString& argument)
{
    QString quoted;
    if (needsQuoting(argument)) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // The order matters: quoting first, then doubled percent signs so that none reads as a field
    // code, then the value escapes over the result. The path /opt/a $b/run becomes "/opt/a
    // \$b/run" and ends as "/opt/a \\$b/run", because the reader undoes the value escapes before
    // the quoting.
    quoted.replace(u'%', QLatin1String("%%"));
    return escapeValue(quoted);
}

QByteArray withDefaultApplication(const QByteArray& content, QByteArrayView entry)
{
    const QByteArrayView key = keyOf(entry);
    QList<QByteArray> lines = content.split('\n');
    // Splitting empty content yields one empty item, which is dropped as well, so a missing list
    // starts with no lines at all.
    const bool endedWithNewline = content.isEmpty() || content.endsWith('\n');
    if (endedWithNewline)
        lines.removeLast(); // the empty text after the last newline

    // Only the first group of this name is edited; -1 means there is none.
    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == kDefaultGroup) {
            group = i;
            break;
        }
    }
    if (group < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << kDefaultGroup.toByteArray() << entry.toByteArray();
    } else {
        qsizetype end = group + 1;
        while (end < lines.size() && !isGroupHeader(lines[end]))
            ++end;
        qsizetype replaced = -1;
        // The first match is overwritten in place and later ones are removed. After a removal i
        // stays put, since the next line has moved into its place, and end shrinks with the list.
        // With k=a, x=1, k=b in the group, the result is the entry followed by x=1.
        for (qsizetype i = group + 1; i < end;) {
            if (keyOf(lines[i]) != key) {
                ++i;
            } else if (replaced < 0) {
                lines[i] = entry.toByteArray();
                replaced = i++;
            } else {
                lines.removeAt(i); // a repeated key would leave the choice to the reader
                --end;
            }
        }
        if (replaced < 0) {
            // Steps back over blank lines so the entry joins its group rather than the next one's
            // header. With the header at 0, a=b at 1, a blank at 2 and [X] at 3, end is 3 and the
            // entry goes in at 2.
            qsizetype at = end;
            while (at > group + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry.toByteArray());
        }
    }
    QByteArray out = lines.join('\n');
    // A last line without a newline stays that way, unless the group was just appended.
    if (endedWithNewline || group < 0)
        out += '\n';
    return out;
}

bool RegisterUrlScheme(const QString& executablePath, const UrlSchemeLocations& where)
{
    if (executablePath.isEmpty() || where.applicationsDir.isEmpty() || where.mimeappsFile.isEmpty())
        return false;
    bool ok = QDir().mkpath(where.applicationsDir);
    const QString iconPath = QDir(where.applicationsDir).absoluteFilePath(kIconFileName);
    const QByteArray icon = readAll(kIconResource);
    // The write stands before "&& ok", so an earlier failure does not skip it; an empty icon
    // resource does.
    ok = !icon.isEmpty() && writeIfChanged(iconPath, icon) && ok;
    ok = writeIfChanged(QDir(where.applicationsDir).absoluteFilePath(kDesktopFileName),
                        desktopEntry(executablePath, iconPath)) &&
         ok;

    const QFileInfo mimeapps(where.mimeappsFile);
    if (!QDir().mkpath(mimeapps.absolutePath()))
        return false;
    // readAll answers an unreadable file and an empty one alike, hence this trial open.
    if (mimeapps.exists() && !QFile(where.mimeappsFile).open(QIODevice::ReadOnly)) {
        // An unreadable list is left alone rather than replaced by one holding only our line.
        qCWarning(lcRunner).noquote() << "cannot read" << where.mimeappsFile;
        return false;
    }
    return writeIfChanged(where.mimeappsFile, withDefaultApplication(readAll(where.mimeappsFile), kHandlerEntry)) &&
           ok;
}
