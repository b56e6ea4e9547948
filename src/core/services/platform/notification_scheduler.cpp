#include "notification_scheduler.h"

#include "utils/clock.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {

// Each text is written as its length in two units, then its characters. The top bit of the length marks
// a button argument kept as its action alone; the next one a text of Latin-1 characters only (click
// arguments, actions: an item's id and the like), kept a byte each, two to a unit. Lengths stay far below
// 2^30: the texts come from the reminders the program makes and from the stored list it reads whole into
// memory.
constexpr char16_t kActionOnlyBit = 0x8000;
constexpr char16_t kNarrowBit = 0x4000;

bool isNarrow(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// The units a text takes as a piece, its length included.
qsizetype pieceUnits(QStringView text)
{
    return 2 + (isNarrow(text) ? (text.size() + 1) / 2 : text.size());
}

// Writes a text as a piece at `to`; past it.
QChar* writePiece(QChar* to, QStringView text, bool actionOnly = false)
{
    const auto length = static_cast<quint32>(text.size());
    const bool narrow = isNarrow(text);
    *to++ = QChar(char16_t((length >> 16) | (actionOnly ? kActionOnlyBit : 0) | (narrow ? kNarrowBit : 0)));
    *to++ = QChar(char16_t(length & 0xFFFF));
    if (!narrow)
        return std::copy(text.begin(), text.end(), to);
    // Bytes in text order, the spare one of an odd length zero, so equal texts pack alike.
    const qsizetype units = (text.size() + 1) / 2;
    if (units > 0)
        to[units - 1] = QChar(u'\0');
    char* bytes = reinterpret_cast<char*>(to);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(text.at(i).unicode());
    return to + units;
}

// A piece as it is kept: UTF-16 units, or Latin-1 bytes.
struct PieceView {
    const QChar* wide = nullptr;
    const char* narrow = nullptr;
    qsizetype size = 0;

    QChar* copyTo(QChar* to) const
    {
        if (!narrow)
            return std::copy(wide, wide + size, to);
        for (qsizetype i = 0; i < size; ++i)
            *to++ = QChar(char16_t(uchar(narrow[i])));
        return to;
    }
};

// The piece at pos, which moves past it.
PieceView readPiece(const QString& texts, qsizetype& pos, bool* actionOnly = nullptr)
{
    const char16_t high = texts.at(pos).unicode();
    const char16_t low = texts.at(pos + 1).unicode();
    if (actionOnly)
        *actionOnly = (high & kActionOnlyBit) != 0;
    const qsizetype length = (qsizetype(high & ~(kActionOnlyBit | kNarrowBit)) << 16) | low;
    const QChar* const units = texts.constData() + pos + 2;
    if (high & kNarrowBit) {
        pos += 2 + (length + 1) / 2;
        return {nullptr, reinterpret_cast<const char*>(units), length};
    }
    pos += 2 + length;
    return {units, nullptr, length};
}

// The decimal text of a value, written into a buffer of at least 12 units; its length.
qsizetype decimalInto(char16_t* buffer, int value)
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
std::optional<QStringView> actionOf(QStringView argument, int id, QStringView launchArgument)
{
    if (!argument.startsWith(u"act:") || !argument.endsWith(launchArgument))
        return std::nullopt;
    char16_t idPart[14];
    idPart[0] = u'|';
    const qsizetype digits = decimalInto(idPart + 1, id);
    idPart[digits + 1] = u'|';
    const QStringView idText(idPart, digits + 2);
    const qsizetype actionEnd = argument.size() - launchArgument.size() - idText.size();
    if (actionEnd < 4 || argument.mid(actionEnd, idText.size()) != idText)
        return std::nullopt;
    return argument.mid(4, actionEnd - 4);
}

// Sets a kept text to a piece's characters, in its own buffer when that is large enough and not shared.
void assignUnits(QString& text, const PieceView& piece)
{
    text.resize(piece.size);
    piece.copyTo(text.data());
}

} // namespace

PackedNotification::PackedNotification(const PendingNotification& notification)
    : m_id(notification.id), m_at(notification.at)
{
    // Each button's argument as kept (the action alone where it can be); the buffer is then sized once.
    QVarLengthArray<std::pair<QStringView, bool>, 4> arguments;
    qsizetype size =
        pieceUnits(notification.title) + pieceUnits(notification.body) + pieceUnits(notification.launchArgument) + 2;
    for (const ToastButton& button : notification.buttons) {
        const auto action = actionOf(button.argument, notification.id, notification.launchArgument);
        arguments.append(action ? std::pair{*action, true} : std::pair{QStringView(button.argument), false});
        size += pieceUnits(button.label) + pieceUnits(arguments.back().first);
    }
    m_texts = QString(size, Qt::Uninitialized);
    QChar* to = m_texts.data();
    to = writePiece(to, notification.title);
    to = writePiece(to, notification.body);
    to = writePiece(to, notification.launchArgument);
    const auto buttons = static_cast<quint32>(notification.buttons.size());
    *to++ = QChar(char16_t(buttons >> 16));
    *to++ = QChar(char16_t(buttons & 0xFFFF));
    for (qsizetype i = 0; i < notification.buttons.size(); ++i) {
        to = writePiece(to, notification.buttons.at(i).label);
        to = writePiece(to, arguments.at(i).first, arguments.at(i).second);
    }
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
    if (m_texts.isEmpty()) {
        out.title.clear();
        out.body.clear();
        out.launchArgument.clear();
        out.buttons.clear();
        return;
    }
    qsizetype pos = 0;
    assignUnits(out.title, readPiece(m_texts, pos));
    assignUnits(out.body, readPiece(m_texts, pos));
    assignUnits(out.launchArgument, readPiece(m_texts, pos));
    const qsizetype buttons = (qsizetype(m_texts.at(pos).unicode()) << 16) | m_texts.at(pos + 1).unicode();
    pos += 2;
    out.buttons.resize(buttons);
    for (ToastButton& button : out.buttons) {
        assignUnits(button.label, readPiece(m_texts, pos));
        bool actionOnly = false;
        const PieceView argument = readPiece(m_texts, pos, &actionOnly);
        if (!actionOnly) {
            assignUnits(button.argument, argument);
            continue;
        }
        char16_t idText[12];
        const QStringView id(idText, decimalInto(idText, m_id));
        const QStringView prefix(u"act:");
        button.argument.resize(prefix.size() + argument.size + 1 + id.size() + 1 + out.launchArgument.size());
        QChar* to = button.argument.data();
        to = std::copy(prefix.begin(), prefix.end(), to);
        to = argument.copyTo(to);
        *to++ = QChar(u'|');
        to = std::copy(id.begin(), id.end(), to);
        *to++ = QChar(u'|');
        std::copy(out.launchArgument.cbegin(), out.launchArgument.cend(), to);
    }
}

bool PackedNotification::sameAs(const PackedNotification& other) const
{
    return m_id == other.m_id && m_at.isNull() == other.m_at.isNull() &&
           m_at.toMSecsSinceEpoch() == other.m_at.toMSecsSinceEpoch() &&
           m_at.microsecond() == other.m_at.microsecond() && m_texts == other.m_texts;
}

namespace {
bool schedulerDueBefore(const PendingNotification& a, const PendingNotification& b)
{
    return a.at != b.at ? a.at < b.at : a.id < b.id;
}
} // namespace

NotificationScheduler::NotificationScheduler(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NotificationScheduler::checkDue);
}

void NotificationScheduler::add(const PendingNotification& notification)
{
    insert(notification);
    emit changed();
    rearm();
}

void NotificationScheduler::add(const QList<PendingNotification>& notifications)
{
    if (notifications.isEmpty())
        return;
    m_pending.reserve(m_pending.size() + notifications.size());
    for (const PendingNotification& notification : notifications)
        insert(notification);
    emit changed();
    rearm();
}

void NotificationScheduler::insert(const PendingNotification& notification)
{
    const auto inserted = m_pending.insert(notification.id, PackedNotification(notification));
    if (m_firstId == notification.id) {
        m_firstId.reset(); // the first one moved: look again
    } else if (m_pending.size() == 1) {
        m_firstId = notification.id;
    } else if (m_firstId) {
        const auto first = m_pending.constFind(*m_firstId);
        if (PackedNotification::dueBefore(*inserted, *first))
            m_firstId = notification.id;
    }
}

bool NotificationScheduler::remove(int id)
{
    // Looked up first: removing copies a shared set even when the id is not in it.
    if (!m_pending.contains(id))
        return false;
    m_pending.remove(id);
    if (m_firstId == id)
        m_firstId.reset();
    emit changed();
    rearm();
    return true;
}

void NotificationScheduler::clear()
{
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    m_firstId.reset();
    emit changed();
    rearm();
}

QList<PendingNotification> NotificationScheduler::pending() const
{
    return inDueOrder(m_pending);
}

QList<const PackedNotification*> NotificationScheduler::dueOrderOf(const Set& set)
{
    QList<const PackedNotification*> order;
    order.reserve(set.size());
    for (const PackedNotification& packed : set)
        order.append(&packed);
    std::sort(order.begin(), order.end(), [](const PackedNotification* a, const PackedNotification* b) {
        return PackedNotification::dueBefore(*a, *b);
    });
    return order;
}

QList<PendingNotification> NotificationScheduler::inDueOrder(const Set& set)
{
    const QList<const PackedNotification*> order = dueOrderOf(set);
    QList<PendingNotification> list;
    list.reserve(order.size());
    for (const PackedNotification* packed : std::as_const(order))
        list.append(packed->unpacked());
    return list;
}

void NotificationScheduler::checkDue()
{
    const DateTime now = clockNow();
    QList<PendingNotification> dueNow;
    // Read first, so that a check with nothing due leaves a shared set shared.
    for (const PackedNotification& packed : std::as_const(m_pending)) {
        if (packed.at() <= now)
            dueNow.append(packed.unpacked());
    }
    for (const PendingNotification& notification : std::as_const(dueNow))
        m_pending.remove(notification.id);
    // Taken out before anyone hears of them, so a listener may schedule or cancel freely.
    if (!dueNow.isEmpty()) {
        m_firstId.reset();
        std::sort(dueNow.begin(), dueNow.end(), schedulerDueBefore);
        emit changed();
        for (const PendingNotification& notification : std::as_const(dueNow))
            emit due(notification);
    }
    rearm();
}

int NotificationScheduler::armedIntervalMs() const
{
    return m_timer.isActive() ? m_timer.interval() : -1;
}

void NotificationScheduler::markStored()
{
    m_stored = m_pending;
}

bool NotificationScheduler::markStoredIfPendingIs(const QList<PendingNotification>& stored)
{
    m_stored.reset();
    if (stored.size() != m_pending.size())
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto held = m_pending.constFind(stored.at(i).id);
        // Strictly in due order, so that the ids differ and pending() gives this order.
        if (held == m_pending.constEnd() || !held->sameAs(PackedNotification(stored.at(i))) ||
            (i > 0 && !schedulerDueBefore(stored.at(i - 1), stored.at(i))))
            return false;
    }
    markStored();
    return true;
}

void NotificationScheduler::forgetStored()
{
    m_stored.reset();
}

bool NotificationScheduler::matchesStored()
{
    if (!m_stored)
        return false;
    if (m_pending.isSharedWith(*m_stored))
        return true;
    if (m_pending.size() != m_stored->size())
        return false;
    for (auto it = m_stored->cbegin(); it != m_stored->cend(); ++it) {
        const auto held = m_pending.constFind(it.key());
        if (held == m_pending.constEnd() || !held->sameAs(it.value()))
            return false;
    }
    markStored();
    return true;
}

void NotificationScheduler::rearm()
{
    if (m_pending.isEmpty()) {
        m_firstId.reset();
        m_timer.stop();
        return;
    }
    if (!m_firstId)
        m_firstId = std::min_element(m_pending.cbegin(), m_pending.cend(), PackedNotification::dueBefore)->id();
    const auto next = m_pending.constFind(*m_firstId);
    const qint64 wait = std::clamp<qint64>(clockNow().msecsTo(next->at()), 0, kMaxWaitMs);
    m_timer.start(static_cast<int>(wait));
}
