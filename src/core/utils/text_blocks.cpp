/*
 * Writes texts one after another into a shared block and hands them out as QStrings pointing into
 * it. A caller asks room() for space, writes its units there and calls take() before asking again;
 * copy() does this for an existing text.
 */
#include "text_blocks.h"

#include <cstring>
#include <utility>

char16_t* TextBlocks::room(qsizetype most)
{
    if (most < 0 || most >= kLongestUnits)
        return nullptr;
    // One unit beyond most must stay free for the terminator: 36 units need 37.
    if (m_end - m_next <= most) {
        const auto [header, data] = QTypedArrayData<char16_t>::allocate(kBlockUnits);
        if (!header || !data)
            return nullptr;
        // Dropping the old block's reference leaves it to its texts.
        m_hold = QString(QStringPrivate(header, data, 0));
        m_next = data;
        m_end = data + header->constAllocatedCapacity();
    }
    return m_next;
}

QString TextBlocks::take(qsizetype units)
{
    Q_ASSERT(m_next && units >= 0 && m_end - m_next > units);
    m_next[units] = u'\0';
    QStringPrivate text(std::as_const(m_hold).data_ptr()); // one more reference on the block
    text.setBegin(m_next);
    text.size = units;
    // Moves on only by what was written, so units asked for but not used serve the next text.
    m_next += units + 1;
    return QString(std::move(text));
}

QString TextBlocks::copy(const QString& text)
{
    if (text.isEmpty())
        return text;
    char16_t* const at = room(text.size());
    if (!at)
        return text;
    std::memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return take(text.size());
}
