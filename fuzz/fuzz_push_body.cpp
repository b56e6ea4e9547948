// libFuzzer entry for the local service's push body readers: any bytes give an answer without crashing,
// and a body the direct reader takes comes to exactly what the general JSON reader makes of it.
#include "http/push_body_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool sameRecord(const PushedRecord& a, const PushedRecord& b)
{
    return a.entity == b.entity && a.id == b.id && a.data == b.data && a.updatedAtMicros == b.updatedAtMicros &&
           a.deleted == b.deleted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<PushElement>> direct = readPlainPushBody(body);
    const PushBody general = readPushBodyAsJson(body);
    if (!direct) {
        return 0;
    }
    bool same = !general.malformed && general.elements.size() == direct->size();
    for (qsizetype i = 0; same && i < direct->size(); ++i) {
        const auto& taken = direct->at(i).record;
        const auto& judged = general.elements.at(i).record;
        same = taken && judged && sameRecord(*taken, *judged);
    }
    if (!same) {
        std::fprintf(stderr, "push_body: the direct reader differs from the general one\n");
        std::abort();
    }
    return 0;
}
