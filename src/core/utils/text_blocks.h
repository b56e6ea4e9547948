#pragma once

#include <QString>
#include <QStringView>

// Texts read together (one run of stored records) cut from a few shared blocks instead of a heap chunk each:
// an id of 36 characters then takes 74 bytes rather than a 96-byte chunk with its own header. A Qt text may
// start anywhere inside its data block; every text cut from a block holds a reference on it, so the block
// goes with its last text, and Qt copies a text whose block is shared before changing it. One per reading
// thread; the texts it gives may go to any thread.
//
// A copy of such a text that is then grown (appended to) is given room for the part of the block before it
// as well, as Qt does for a text it removed a front part from; fine for the short-lived display texts built
// that way, wrong for anything kept per record: build those with QStringBuilder.
class TextBlocks final {
public:
    TextBlocks() = default;
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // Where a text of at most `most` units may be written, or null when it should have an allocation of its
    // own (a long text, or no memory for a block). Written units become a text only through take().
    char16_t* room(qsizetype most);
    // The `units` units written at the last room() as a text (null-terminated, as QString's own are).
    QString take(qsizetype units);
    // The text in a block when it fits one; as given otherwise.
    QString copy(const QString& text);

    // A block takes 64 KB of the heap and stays while any of its texts does: small, so that deleting many
    // records hands most blocks back. A text of 1,024 units or more gets an allocation of its own, so the
    // unused end of a block stays small.
    static constexpr qsizetype kBlockUnits = (64 * 1024 - 32) / qsizetype(sizeof(char16_t));
    static constexpr qsizetype kLongestUnits = 1024;

private:
    // A text of no units on the current block: this object's own reference on it.
    QString m_hold;
    char16_t* m_next = nullptr;
    char16_t* m_end = nullptr;
};
