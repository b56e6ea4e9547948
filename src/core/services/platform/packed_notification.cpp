#include "packed_notification.h"

#include <QAtomicInt>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Looked up for every notification a reminder rebuild schedules: the few texts of a shape are short,
// so they are hashed and compared here rather than through the general string routines.
size_t shapeTextHash(size_t seed, QStringView text)
{
    seed = seed * 1'000'003 + size_t(text.size());
    for (const QChar c : text)
        seed = seed * 31 + c.unicode();
    return seed;
}

bool sameShapeText(QStringView a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // A text handed in again and again (a title or label written once in the program) is the kept one.
    if (a.data() == b.constData())
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

// Texts that many pending notifications share; never changed once made.
class NotificationShape final {
public:
    struct Button {
        QString label;
        // The action of an argument "act:<action>|<id>|<click argument>"; an argument of any other form is
        // the notification's own.
        QString action;
        bool actionOnly = false;
        friend bool operator==(const Button&, const Button&) = default;
    };

    bool sameTextsAs(const NotificationShape& other) const
    {
        return title == other.title && bodyFramed == other.bodyFramed && bodyBefore == other.bodyBefore &&
               bodyAfter == other.bodyAfter && launchKind == other.launchKind && buttons == other.buttons;
    }

    QAtomicInt ref{1};
    QString title;
    // The body around a quoted title: up to the opening quote and from the closing one, both included.
    bool bodyFramed = false;
    QString bodyBefore;
    QString bodyAfter;
    // The click argument up to its first colon, included.
    QString launchKind;
    QList<Button> buttons;
};

// A notification's own texts, after this header: the quoted title in the body (or the whole body), the
// click argument past its kind, then each button argument kept whole.
struct PackedNotificationTexts {
    QAtomicInt ref;
    // Bytes that follow. A notification's texts come from the reminders the program makes and from the
    // stored list it reads whole into memory: far below 4 GB.
    quint32 size;
    NotificationShape* shape;

    uchar* bytes() { return reinterpret_cast<uchar*>(this + 1); }
    const uchar* bytes() const { return reinterpret_cast<const uchar*>(this + 1); }
};

// A shape as a notification about to be packed would have it, viewing the notification's texts: looked
// up among those kept without allocating.
struct NotificationShapeView {
    struct Button {
        const QString* label = nullptr;
        QStringView action;
        bool actionOnly = false;
    };

    size_t hash() const
    {
        size_t seed = shapeTextHash(bodyFramed ? 1 : 0, *title);
        seed = shapeTextHash(seed, bodyBefore);
        seed = shapeTextHash(seed, bodyAfter);
        seed = shapeTextHash(seed, launchKind);
        for (const Button& button : buttons)
            seed = shapeTextHash(shapeTextHash(seed * 2 + (button.actionOnly ? 1 : 0), *button.label), button.action);
        return seed;
    }

    bool matches(const NotificationShape& shape) const
    {
        if (shape.bodyFramed != bodyFramed || shape.buttons.size() != buttons.size() ||
            !sameShapeText(*title, shape.title) || !sameShapeText(bodyBefore, shape.bodyBefore) ||
            !sameShapeText(bodyAfter, shape.bodyAfter) || !sameShapeText(launchKind, shape.launchKind))
            return false;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const NotificationShape::Button& kept = shape.buttons.at(i);
            if (kept.actionOnly != buttons.at(i).actionOnly || !sameShapeText(*buttons.at(i).label, kept.label) ||
                !sameShapeText(buttons.at(i).action, kept.action))
                return false;
        }
        return true;
    }

    NotificationShape* make() const
    {
        auto* shape = new NotificationShape;
        shape->title = *title;
        shape->bodyFramed = bodyFramed;
        shape->bodyBefore = bodyBefore.toString();
        shape->bodyAfter = bodyAfter.toString();
        shape->launchKind = launchKind.toString();
        shape->buttons.reserve(buttons.size());
        for (const Button& button : buttons)
            shape->buttons.append({*button.label, button.action.toString(), button.actionOnly});
        return shape;
    }

    // Whole texts of the notification, kept shared with it.
    const QString* title = nullptr;
    bool bodyFramed = false;
    QStringView bodyBefore;
    QStringView bodyAfter;
    QStringView launchKind;
    QVarLengthArray<Button, 4> buttons;
    // A slot among the shapes found last, from the title and a few sizes: cheap to tell.
    size_t recentSlot() const
    {
        size_t key = (size_t(bodyAfter.size()) << 8) | (size_t(buttons.size()) << 4) | size_t(launchKind.size());
        for (const QChar c : *title)
            key = key * 31 + c.unicode();
        return size_t(quint64(key) * 0x9e37'79b9'7f4a'7c15ULL >> 58);
    }
};

NotificationShapes::~NotificationShapes()
{
    // Notifications still held elsewhere (a set being written) keep theirs.
    for (NotificationShape* shape : std::as_const(m_shapes)) {
        if (!shape->ref.deref())
            delete shape;
    }
}

NotificationShape* NotificationShapes::intern(const NotificationShapeView& view)
{
    NotificationShape*& recent = m_recent[view.recentSlot()];
    if (recent && view.matches(*recent)) {
        recent->ref.ref();
        return recent;
    }
    const size_t hash = view.hash();
    NotificationShape* found = nullptr;
    for (auto it = m_shapes.constFind(hash); it != m_shapes.cend() && it.key() == hash; ++it) {
        if (view.matches(**it)) {
            found = *it;
            break;
        }
    }
    if (!found) {
        if (m_shapes.size() >= m_pruneAt) {
            prune();
            m_pruneAt = std::max<qsizetype>(64, 2 * m_shapes.size());
        }
        found = view.make();
        m_shapes.insert(hash, found); // with the reference made for it
    }
    m_recent[view.recentSlot()] = found;
    found->ref.ref();
    return found;
}

void NotificationShapes::prune()
{
    std::fill(std::begin(m_recent), std::end(m_recent), nullptr);
    // Only this adds references to a kept shape: one that nothing else holds stays so.
    for (auto it = m_shapes.begin(); it != m_shapes.end();) {
        if (it.value()->ref.loadAcquire() == 1) {
            delete it.value();
            it = m_shapes.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// How a text is kept: a byte a character for Latin-1, else UTF-8 or UTF-16 units, whichever is shorter
// (UTF-8 only when it gives the text back exactly: no lone surrogate); an item id ("3f2a...-...") as the
// 16 bytes it spells. Each starts with its length in characters and its form as one number of 7-bit
// groups, UTF-8 then its length in bytes.
enum PackedTextForm : uchar { kPackedLatin1, kPackedUtf16, kPackedUtf8, kPackedUuid };

constexpr qsizetype kPackedUuidLength = 36;

bool isPackedUuidDash(qsizetype i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int packedHexValue(char16_t c)
{
    static constexpr auto values = [] {
        std::array<signed char, 128> table{};
        table.fill(-1);
        for (int digit = 0; digit < 10; ++digit)
            table[size_t('0' + digit)] = static_cast<signed char>(digit);
        for (int letter = 0; letter < 6; ++letter)
            table[size_t('a' + letter)] = static_cast<signed char>(10 + letter);
        return table;
    }();
    return c < values.size() ? values[c] : -1;
}

// An item id in its lower-case form into its 16 bytes; false for any other text.
bool parsePackedUuid(QStringView text, uchar* bytes)
{
    // Where each of the 16 bytes is spelled.
    static constexpr qsizetype byteAt[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    if (text.size() != kPackedUuidLength || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return false;
    int invalid = 0;
    for (int i = 0; i < 16; ++i) {
        const int high = packedHexValue(text[byteAt[i]].unicode());
        const int low = packedHexValue(text[byteAt[i] + 1].unicode());
        invalid |= high | low;
        bytes[i] = uchar(((high & 0x0f) << 4) | (low & 0x0f));
    }
    return invalid >= 0;
}

struct PackedTextLayout {
    PackedTextForm form = kPackedLatin1;
    qsizetype units = 0;
    qsizetype bytes = 0;
    uchar uuid[16] = {};
};

qsizetype packedGroupsSize(quint64 value)
{
    qsizetype size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

uchar* writePackedGroups(uchar* to, quint64 value)
{
    while (value >= 0x80) {
        *to++ = uchar(value | 0x80);
        value >>= 7;
    }
    *to++ = uchar(value);
    return to;
}

quint64 readPackedGroups(const uchar*& from)
{
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const uchar group = *from++;
        value |= quint64(group & 0x7f) << shift;
        if (!(group & 0x80))
            return value;
    }
}

PackedTextLayout packedLayoutOf(QStringView text)
{
    const qsizetype units = text.size();
    PackedTextLayout layout{kPackedUuid, units, 16};
    if (parsePackedUuid(text, layout.uuid))
        return layout;
    // Characters of two and three UTF-8 bytes counted in one pass; surrogates (rare) in a second.
    char16_t any = 0;
    qsizetype wide = 0;
    qsizetype wider = 0;
    bool surrogates = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        any |= unit;
        wide += unit >= 0x80;
        wider += unit >= 0x800;
        surrogates |= QChar::isSurrogate(unit);
    }
    if (any < 0x100)
        return {kPackedLatin1, units, units};
    bool utf8Exact = true;
    qsizetype utf8 = units + wide + wider;
    if (surrogates) {
        utf8 = 0;
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x800) {
                utf8 += c < 0x80 ? 1 : 2;
            } else if (QChar::isHighSurrogate(c) && i + 1 < units && QChar::isLowSurrogate(text[i + 1].unicode())) {
                utf8 += 4;
                ++i;
            } else {
                utf8Exact = utf8Exact && !QChar::isSurrogate(c);
                utf8 += 3;
            }
        }
    }
    if (utf8Exact && utf8 < 2 * units)
        return {kPackedUtf8, units, utf8};
    return {kPackedUtf16, units, 2 * units};
}

quint64 packedTextHead(const PackedTextLayout& layout)
{
    return (quint64(layout.units) << 2) | layout.form;
}

qsizetype packedTextSize(const PackedTextLayout& layout)
{
    return packedGroupsSize(packedTextHead(layout)) +
           (layout.form == kPackedUtf8 ? packedGroupsSize(quint64(layout.bytes)) : 0) + layout.bytes;
}

uchar* writePackedText(uchar* to, QStringView text, const PackedTextLayout& layout)
{
    to = writePackedGroups(to, packedTextHead(layout));
    switch (layout.form) {
    case kPackedLatin1:
        for (const QChar c : text)
            *to++ = uchar(c.unicode());
        return to;
    case kPackedUtf16:
        if (layout.bytes > 0)
            std::memcpy(to, text.data(), size_t(layout.bytes));
        return to + layout.bytes;
    case kPackedUtf8:
        to = writePackedGroups(to, quint64(layout.bytes));
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
                c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
            if (c < 0x80) {
                *to++ = uchar(c);
            } else if (c < 0x800) {
                *to++ = uchar(0xc0 | (c >> 6));
                *to++ = uchar(0x80 | (c & 0x3f));
            } else if (c < 0x10000) {
                *to++ = uchar(0xe0 | (c >> 12));
                *to++ = uchar(0x80 | ((c >> 6) & 0x3f));
                *to++ = uchar(0x80 | (c & 0x3f));
            } else {
                *to++ = uchar(0xf0 | (c >> 18));
                *to++ = uchar(0x80 | ((c >> 12) & 0x3f));
                *to++ = uchar(0x80 | ((c >> 6) & 0x3f));
                *to++ = uchar(0x80 | (c & 0x3f));
            }
        }
        return to;
    case kPackedUuid:
        std::memcpy(to, layout.uuid, sizeof layout.uuid);
        return to + sizeof layout.uuid;
    }
    return to;
}

// A kept text as read back.
struct PackedTextRef {
    PackedTextForm form = kPackedLatin1;
    qsizetype units = 0;
    const uchar* data = nullptr;

    QChar* copyTo(QChar* to) const
    {
        switch (form) {
        case kPackedLatin1:
            for (qsizetype i = 0; i < units; ++i)
                *to++ = QChar(char16_t(data[i]));
            return to;
        case kPackedUtf16:
            if (units > 0)
                std::memcpy(static_cast<void*>(to), data, size_t(units) * sizeof(QChar));
            return to + units;
        case kPackedUtf8: {
            const uchar* from = data;
            const QChar* const end = to + units;
            while (to != end) {
                const uchar lead = *from++;
                if (lead < 0x80) {
                    *to++ = QChar(char16_t(lead));
                } else if (lead < 0xe0) {
                    *to++ = QChar(char16_t(((lead & 0x1f) << 6) | (from[0] & 0x3f)));
                    from += 1;
                } else if (lead < 0xf0) {
                    *to++ = QChar(char16_t(((lead & 0x0f) << 12) | ((from[0] & 0x3f) << 6) | (from[1] & 0x3f)));
                    from += 2;
                } else {
                    const char32_t c = (char32_t(lead & 0x07) << 18) | (char32_t(from[0] & 0x3f) << 12) |
                                       (char32_t(from[1] & 0x3f) << 6) | char32_t(from[2] & 0x3f);
                    from += 3;
                    *to++ = QChar(QChar::highSurrogate(c));
                    *to++ = QChar(QChar::lowSurrogate(c));
                }
            }
            return to;
        }
        case kPackedUuid: {
            static constexpr char16_t digits[] = u"0123456789abcdef";
            const uchar* from = data;
            for (qsizetype i = 0; i < kPackedUuidLength; ++i) {
                if (isPackedUuidDash(i)) {
                    *to++ = QChar(u'-');
                    continue;
                }
                *to++ = QChar(digits[*from >> 4]);
                *to++ = QChar(digits[*from++ & 0x0f]);
                ++i;
            }
            return to;
        }
        }
        return to;
    }
};

PackedTextRef readPackedText(const uchar*& from)
{
    const quint64 head = readPackedGroups(from);
    PackedTextRef text{PackedTextForm(head & 3), qsizetype(head >> 2), nullptr};
    qsizetype bytes = text.units;
    if (text.form == kPackedUtf16)
        bytes = 2 * text.units;
    else if (text.form == kPackedUtf8)
        bytes = qsizetype(readPackedGroups(from));
    else if (text.form == kPackedUuid)
        bytes = 16;
    text.data = from;
    from += bytes;
    return text;
}

// The decimal text of a value, written into a buffer of at least 12 units; its length.
qsizetype packedDecimalInto(char16_t* buffer, int value)
{
    char16_t digits[12];
    qsizetype count = 0;
    qint64 rest = value < 0 ? -qint64(value) : qint64(value);
    do {
        digits[count++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    qsizetype length = 0;
    if (value < 0)
        buffer[length++] = u'-';
    while (count > 0)
        buffer[length++] = digits[--count];
    return length;
}

// The action of an argument "act:<action>|<id>|<click argument>" for this notification; none for any
// other text. Looked at for every button of every reminder a rebuild schedules: nothing is allocated.
std::optional<QStringView> packedActionOf(QStringView argument, int id, QStringView launchArgument)
{
    if (!argument.startsWith(u"act:") || !argument.endsWith(launchArgument))
        return std::nullopt;
    char16_t idPart[14];
    idPart[0] = u'|';
    const qsizetype digits = packedDecimalInto(idPart + 1, id);
    idPart[digits + 1] = u'|';
    const QStringView idText(idPart, digits + 2);
    const qsizetype actionEnd = argument.size() - launchArgument.size() - idText.size();
    if (actionEnd < 4 || argument.sliced(actionEnd, idText.size()) != idText)
        return std::nullopt;
    return argument.sliced(4, actionEnd - 4);
}

// Sets a kept text to the joined parts, in its own buffer when that is large enough and not shared.
void assignPackedText(QString& text, const PackedTextRef& own, const QString& before = {}, const QString& after = {})
{
    text.resize(before.size() + own.units + after.size());
    QChar* to = std::copy(before.cbegin(), before.cend(), text.data());
    to = own.copyTo(to);
    std::copy(after.cbegin(), after.cend(), to);
}

} // namespace

PackedNotification::PackedNotification(const PendingNotification& notification, NotificationShapes* shapes)
    : m_id(notification.id), m_at(notification.at)
{
    NotificationShapeView view;
    view.title = &notification.title;
    // The body's quoted title is the notification's own; the sentence around it is shared.
    QStringView bodyOwn = notification.body;
    const qsizetype open = bodyOwn.indexOf(u'「');
    const qsizetype close = bodyOwn.lastIndexOf(u'」');
    if (open >= 0 && close > open) {
        view.bodyFramed = true;
        view.bodyBefore = bodyOwn.left(open + 1);
        view.bodyAfter = bodyOwn.sliced(close);
        bodyOwn = bodyOwn.sliced(open + 1, close - open - 1);
    }
    const QStringView launch = notification.launchArgument;
    view.launchKind = launch.left(launch.indexOf(u':') + 1);
    const QStringView launchOwn = launch.sliced(view.launchKind.size());

    QVarLengthArray<QStringView, 4> ownArguments;
    for (const ToastButton& button : notification.buttons) {
        const auto action = packedActionOf(button.argument, notification.id, launch);
        view.buttons.append({&button.label, action.value_or(QStringView()), action.has_value()});
        if (!action)
            ownArguments.append(button.argument);
    }

    const PackedTextLayout bodyLayout = packedLayoutOf(bodyOwn);
    const PackedTextLayout launchLayout = packedLayoutOf(launchOwn);
    QVarLengthArray<PackedTextLayout, 4> argumentLayouts;
    qsizetype size = packedTextSize(bodyLayout) + packedTextSize(launchLayout);
    for (const QStringView argument : ownArguments) {
        argumentLayouts.append(packedLayoutOf(argument));
        size += packedTextSize(argumentLayouts.back());
    }

    void* memory = std::malloc(sizeof(PackedNotificationTexts) + size_t(size));
    if (!memory)
        throw std::bad_alloc();
    m_texts = new (memory) PackedNotificationTexts{QAtomicInt(1), quint32(size), nullptr};
    m_texts->shape = shapes ? shapes->intern(view) : view.make();
    uchar* to = writePackedText(m_texts->bytes(), bodyOwn, bodyLayout);
    to = writePackedText(to, launchOwn, launchLayout);
    for (qsizetype i = 0; i < ownArguments.size(); ++i)
        to = writePackedText(to, ownArguments.at(i), argumentLayouts.at(i));
}

PackedNotification::PackedNotification(const PackedNotification& other)
    : m_id(other.m_id), m_at(other.m_at), m_texts(other.m_texts)
{
    if (m_texts)
        m_texts->ref.ref();
}

PackedNotification::PackedNotification(PackedNotification&& other) noexcept
    : m_id(other.m_id), m_at(other.m_at), m_texts(std::exchange(other.m_texts, nullptr))
{
}

PackedNotification& PackedNotification::operator=(const PackedNotification& other)
{
    PackedNotification copy(other);
    return *this = std::move(copy);
}

PackedNotification& PackedNotification::operator=(PackedNotification&& other) noexcept
{
    std::swap(m_id, other.m_id);
    std::swap(m_at, other.m_at);
    std::swap(m_texts, other.m_texts);
    return *this;
}

PackedNotification::~PackedNotification()
{
    if (!m_texts || m_texts->ref.deref())
        return;
    NotificationShape* shape = m_texts->shape;
    m_texts->~PackedNotificationTexts();
    std::free(m_texts);
    if (!shape->ref.deref())
        delete shape;
}

PendingNotification PackedNotification::unpacked() const
{
    PendingNotification out;
    unpackInto(out);
    return out;
}

void PackedNotification::unpackInto(PendingNotification& out) const
{
    out.id = m_id;
    out.at = m_at;
    if (!m_texts) {
        out.title.clear();
        out.body.clear();
        out.launchArgument.clear();
        out.buttons.clear();
        return;
    }
    const NotificationShape& shape = *m_texts->shape;
    const uchar* from = m_texts->bytes();
    // Shared texts are taken by reference, and left alone when the notification kept already has them.
    const auto share = [](QString& text, const QString& kept) {
        if (!text.isSharedWith(kept))
            text = kept;
    };
    share(out.title, shape.title);
    assignPackedText(out.body, readPackedText(from), shape.bodyBefore, shape.bodyAfter);
    assignPackedText(out.launchArgument, readPackedText(from), shape.launchKind);
    out.buttons.resize(shape.buttons.size());
    for (qsizetype i = 0; i < shape.buttons.size(); ++i) {
        const NotificationShape::Button& kept = shape.buttons.at(i);
        ToastButton& button = out.buttons[i];
        share(button.label, kept.label);
        if (!kept.actionOnly) {
            assignPackedText(button.argument, readPackedText(from));
            continue;
        }
        char16_t idText[12];
        const QStringView id(idText, packedDecimalInto(idText, m_id));
        const QStringView prefix(u"act:");
        button.argument.resize(prefix.size() + kept.action.size() + 1 + id.size() + 1 + out.launchArgument.size());
        QChar* to = button.argument.data();
        to = std::copy(prefix.begin(), prefix.end(), to);
        to = std::copy(kept.action.cbegin(), kept.action.cend(), to);
        *to++ = QChar(u'|');
        to = std::copy(id.begin(), id.end(), to);
        *to++ = QChar(u'|');
        std::copy(out.launchArgument.cbegin(), out.launchArgument.cend(), to);
    }
}

bool PackedNotification::sameAs(const PackedNotification& other) const
{
    if (m_id != other.m_id || m_at.isNull() != other.m_at.isNull() ||
        m_at.toMSecsSinceEpoch() != other.m_at.toMSecsSinceEpoch() || m_at.microsecond() != other.m_at.microsecond())
        return false;
    if (m_texts == other.m_texts)
        return true;
    if (!m_texts || !other.m_texts)
        return false;
    // Packing is a function of the texts, so equal texts pack to equal parts.
    return m_texts->size == other.m_texts->size &&
           (m_texts->shape == other.m_texts->shape || m_texts->shape->sameTextsAs(*other.m_texts->shape)) &&
           std::memcmp(m_texts->bytes(), other.m_texts->bytes(), m_texts->size) == 0;
}
