/*
 * Finds invite codes in free text, in typed input and in invite messages by matching regular
 * expressions against an upper-cased copy. The patterns share one description of a code and are
 * compiled once, on first use. An invite message is tried as an app link first, then as a labelled
 * code.
 */
#include "invite_code.h"

#include <QRegularExpression>

namespace {

// Spells out the same characters as kInviteCodeAlphabet, so a change to one must be made in the
// other.
const QString kAlphabetClass = QStringLiteral("[ABCDEFGHJKMNPQRSTUVWXYZ23456789]");
// A code of either length; the lookahead after it keeps a run of 9 to 11 (or over 12) from matching.
QString codePattern()
{
    // Gives 8 characters and optionally 4 more. The optional group does not capture, so group 1 of
    // the surrounding patterns is the whole code.
    return kAlphabetClass + QStringLiteral("{%1}(?:").arg(kInviteCodeLength) + kAlphabetClass +
           QStringLiteral("{%1})?").arg(kLongInviteCodeLength - kInviteCodeLength);
}

const QRegularExpression& freeStandingCode()
{
    // The lookbehind stops a match from starting inside a longer word, where the last 8 characters
    // could otherwise pass as a code.
    static const QRegularExpression re(QStringLiteral("(?<![A-Z0-9])(") + codePattern() +
                                       QStringLiteral(")(?![A-Z0-9])"));
    return re;
}

const QRegularExpression& appLink(InviteKind kind)
{
    // Scheme, host and parameter name are written in capitals because the text is upper-cased
    // before matching.
    const auto make = [](const char* host) {
        return QRegularExpression(QStringLiteral("TAVREL://") + QLatin1String(host) + QStringLiteral("\\?CODE=(") +
                                  codePattern() + QStringLiteral(")(?![A-Z0-9])"));
    };
    static const QRegularExpression checkin = make("CHECKIN");
    static const QRegularExpression shared = make("SHARED");
    return kind == InviteKind::checkin ? checkin : shared;
}

const QRegularExpression& labelledCode()
{
    static const QRegularExpression re(QStringLiteral("邀请码[：:\\s]*(") + codePattern() +
                                       QStringLiteral(")(?![A-Z0-9])"));
    return re;
}

std::optional<QString> firstCapture(const QRegularExpression& re, const QString& text)
{
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace

std::optional<QString> inviteCodeIn(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return firstCapture(freeStandingCode(), text->toUpper());
}

QString typedInviteCode(const QString& text)
{
    // Any white space counts, the full-width one of Chinese input included.
    static const QRegularExpression gaps(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).remove(gaps).toUpper();
}

std::optional<QString> inviteCodeFromInviteText(const std::optional<QString>& text, InviteKind kind)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QString upper = text->toUpper();
    if (auto code = firstCapture(appLink(kind), upper))
        return code;
    // A link names its feature through the host; a labelled code does not, so the message itself
    // must contain the feature's word.
    const QString featureWord = kind == InviteKind::checkin ? QStringLiteral("打卡") : QStringLiteral("共享清单");
    if (!text->contains(featureWord))
        return std::nullopt;
    return firstCapture(labelledCode(), upper);
}
