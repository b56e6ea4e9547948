/*
 * Decodes the raw arguments as UTF-8 and finds the first that is an app link.
 */
#include "command_line_arguments.h"

#include "services/platform/deep_link_service.h"

#include <QStringDecoder>

namespace {

constexpr qsizetype kMaxArgumentLength = 32'767;

QString decodeArgument(const char* raw)
{
    if (!raw)
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(raw));
    // Invalid UTF-8 becomes an empty string, which still takes its place in the list, so later
    // arguments keep their positions.
    if (utf8.hasError())
        return {};
    if (text.size() > kMaxArgumentLength) {
        text.truncate(kMaxArgumentLength);
        // The cut may split a surrogate pair; its orphaned first half goes too.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace

QStringList CommandLineArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    if (!argv)
        return arguments;
    // Starts at 1 because argv[0] is the program.
    for (int i = 1; i < argc; ++i)
        arguments << decodeArgument(argv[i]);
    return arguments;
}

QString firstAppLinkArgument(const QStringList& arguments)
{
    // The colon keeps longer words that merely begin with the scheme from matching.
    const QString prefix = QLatin1String(DeepLinkService::kScheme) + u':';
    for (const QString& argument : arguments) {
        if (argument.startsWith(prefix, Qt::CaseInsensitive))
            return argument;
    }
    return {};
}
