// libFuzzer entry for the AI breakdown's reading of a chat reply's content: any text gives at most eight
// steps, each trimmed and not empty; the templates stand in for any title.
#include "services/breakdown_service.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList steps = BreakdownService::parseSuggestions(input);
    if (steps.size() > BreakdownService::kMaxSuggestions)
        fail("more than eight steps", input);
    for (const QString& step : steps) {
        if (step.isEmpty() || step != step.trimmed())
            fail("step empty or untrimmed", input);
    }
    // The templates stand in for any title.
    const QStringList templates = BreakdownService::localSuggestions(input);
    if (templates.size() < 4 || templates.size() > 5)
        fail("template count", input);
    return 0;
}
