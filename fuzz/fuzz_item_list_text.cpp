// Reads arbitrary bytes as a stored item list straight from its text, cut into as many runs as the first
// byte says, and compares with QJsonDocument and Item::fromJson over the whole text: the same records in
// every field, the same rejected elements, the same parser message.
#include "models/item.h"
#include "services/storage/record_list_codec.h"
#include "utils/clock.h"

#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

namespace {

// Items without a readable creation time take "now": both readers must see the same one.
class StillClock final : public Clock {
public:
    DateTime now() const override { return DateTime::utcFromMSecs(1'740'000'000'000); }
};

bool sameTime(const OptDateTime& a, const OptDateTime& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->toIsoString() == b->toIsoString() && a->toMicrosSinceEpoch() == b->toMicrosSinceEpoch() &&
                  a->offsetFromUtc() == b->offsetFromUtc() && a->isUtc() == b->isUtc());
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || (*a == *b && a->isNull() == b->isNull()));
}

bool sameItem(const Item& a, const Item& b)
{
    return QJsonDocument(a.toJson()).toJson() == QJsonDocument(b.toJson()).toJson() && sameText(a.id, b.id) &&
           sameText(a.title, b.title) && sameText(a.note, b.note) && sameText(a.parentId, b.parentId) &&
           a.tags == b.tags && a.extra == b.extra && sameTime(a.deadline, b.deadline) &&
           sameTime(a.remindAt, b.remindAt) && sameTime(a.completedAt, b.completedAt) &&
           sameTime(a.scheduledAt, b.scheduledAt) && sameTime(a.deletedAt, b.deletedAt) &&
           sameTime(a.createdAt, b.createdAt) && sameTime(a.updatedAt, b.updatedAt);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const StillClock clock;
    Clock::install(&clock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int runs = 1 + data[0] % 8;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const auto direct = RecordListCodec::detail::decodeNow<Item>(text, runs);
    const auto generic = text.isEmpty() ? RecordListCodec::detail::decodeNow<Item>(text, 1)
                                        : RecordListCodec::detail::decodeWhole<Item>(text);
    if (direct.records.has_value() != generic.records.has_value() || direct.rejected != generic.rejected ||
        direct.decodeError != generic.decodeError)
        std::abort();
    if (!direct.records)
        return 0;
    if (direct.records->size() != generic.records->size())
        std::abort();
    for (qsizetype i = 0; i < direct.records->size(); ++i) {
        if (!sameItem(direct.records->at(i), generic.records->at(i)))
            std::abort();
    }
    return 0;
}
