// libFuzzer entry for the AI breakdown's reading of a chat reply. Every input is read as a whole reply
// body, as the message content alone, and wrapped as the content of a well-formed reply (so the content
// reader is reached whatever the input). Invariants: at most eight steps, each trimmed and not empty; the
// wrapped content comes back unchanged; the templates stand in for any title.
#include "services/breakdown_service.h"
#include "utils/app_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& input)
{
    std::fprintf(stderr, "breakdown: %s for input \"%s\"\n", what, input.toUtf8().constData());
    std::abort();
}

void checkSteps(const QStringList& steps, const QString& input)
{
    if (steps.size() > BreakdownService::kMaxSuggestions)
        fail("more than eight steps", input);
    for (const QString& step : steps) {
        if (step.isEmpty() || step != step.trimmed())
            fail("step empty or untrimmed", input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString input = QString::fromUtf8(body);

    try {
        const QString content = BreakdownService::contentOfReply(body);
        checkSteps(BreakdownService::parseSuggestions(content), input);
    } catch (const FormatException&) {
    }
    checkSteps(BreakdownService::parseSuggestions(input), input);

    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), input}};
    const QJsonObject reply{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}};
    try {
        if (BreakdownService::contentOfReply(QJsonDocument(reply).toJson(QJsonDocument::Compact)) != input)
            fail("wrapped content changed", input);
    } catch (const FormatException&) {
        fail("wrapped content refused", input);
    }

    // The templates stand in for any title.
    const QStringList templates = BreakdownService::localSuggestions(input);
    if (templates.size() < 4 || templates.size() > 5)
        fail("template count", input);
    return 0;
}
