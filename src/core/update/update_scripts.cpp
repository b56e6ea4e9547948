/*
 * Builds the text of two scripts, PowerShell and POSIX sh, that follow the same plan. Each waits
 * for the given process to end, copies the installation to the backup, copies the new files over
 * the installation, starts the program and removes the work folder. Paths pass through the quoting
 * function of the script's own language before they enter a line.
 */
#include "update_scripts.h"

#include <QStringList>

QString UpdateScripts::powershellLiteral(const QString& text)
{
    // PowerShell ends a single-quoted string at ' and at the typographic quotes U+2018 to U+201B alike;
    // doubling any of them keeps it one literal.
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        out += c;
        // A doubled quote reads as one character: it's becomes 'it''s'.
        if (c == QLatin1Char('\'') || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString UpdateScripts::shellLiteral(const QString& text)
{
    QString inner = text;
    // Nothing can be escaped inside single quotes in sh, so each quote closes the literal, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    inner.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString UpdateScripts::powershell(const UpdateScriptPaths& p)
{
    const QString s = powershellLiteral(p.source);
    const QString i = powershellLiteral(p.installation);
    const QString b = powershellLiteral(p.backup);
    // 'Stop' turns a failed copy into an exception, without which the catch block would not run
    // for ordinary errors. The program is started after success and failure alike. The two-path
    // lines use arg() with both values at once, so a "%2" inside the first path is not taken for a
    // placeholder.
    const QStringList lines{
        QStringLiteral("$ErrorActionPreference = 'Stop'"),
        QStringLiteral("while (Get-Process -Id %1 -ErrorAction SilentlyContinue) { Start-Sleep -Milliseconds 300 }")
            .arg(p.processId),
        QStringLiteral("Start-Sleep -Milliseconds 500"),
        // A failed step stops the copy; the installation gets its saved files back and the next start says so.
        QStringLiteral("try {"),
        QStringLiteral("  Copy-Item -LiteralPath %1 -Destination %2 -Recurse -Force").arg(i, b),
        QStringLiteral("  Get-ChildItem -LiteralPath %1 -Force | Copy-Item -Destination %2 -Recurse -Force").arg(s, i),
        QStringLiteral("} catch {"),
        QStringLiteral("  Get-ChildItem -LiteralPath %1 -Force -ErrorAction SilentlyContinue | "
                       "Copy-Item -Destination %2 -Recurse -Force -ErrorAction SilentlyContinue")
            .arg(b, i),
        QStringLiteral("  Set-Content -LiteralPath %1 -Value 'failed' -ErrorAction SilentlyContinue")
            .arg(powershellLiteral(p.failureMarker)),
        QStringLiteral("}"),
        QStringLiteral("Start-Process -FilePath %1 -ErrorAction SilentlyContinue").arg(powershellLiteral(p.executable)),
        QStringLiteral("Start-Sleep -Seconds 2"),
        QStringLiteral("Set-Location $env:TEMP"),
        QStringLiteral("Remove-Item -LiteralPath %1 -Recurse -Force -ErrorAction SilentlyContinue")
            .arg(powershellLiteral(p.work)),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString UpdateScripts::posix(const UpdateScriptPaths& p)
{
    const QString s = shellLiteral(p.source);
    const QString i = shellLiteral(p.installation);
    const QString b = shellLiteral(p.backup);
    // kill -0 sends no signal and only tests whether the process exists. The old backup goes first
    // because cp would merge into it, and a restore would then bring back stale files. The &&
    // keeps new files from being copied when the backup failed. cd / leaves the work folder before
    // it is deleted.
    const QStringList lines{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 0.3; done").arg(p.processId),
        QStringLiteral("sleep 0.5"),
        QStringLiteral("rm -rf %1").arg(b),
        // A failed step stops the copy; the installation gets its saved files back and the next start says so.
        QStringLiteral("if cp -R %1/. %2 && cp -R %3/. %1; then").arg(i, b, s),
        QStringLiteral("  :"),
        QStringLiteral("else"),
        QStringLiteral("  cp -R %1/. %2"
                       "").arg(b, i),
        QStringLiteral("  : > %1").arg(shellLiteral(p.failureMarker)),
        QStringLiteral("fi"),
        QStringLiteral("%1 >/dev/null 2>&1 &").arg(shellLiteral(p.executable)),
        QStringLiteral("sleep 2"),
        QStringLiteral("cd /"),
        QStringLiteral("rm -rf %1").arg(shellLiteral(p.work)),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
