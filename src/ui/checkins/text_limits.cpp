#include "text_limits.h"

#include <QLineEdit>
#include <QObject>

int codePointCount(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

namespace {

// The first `max` code points of the text.
QString leftCodePoints(const QString& text, int max)
{
    qsizetype i = 0;
    for (int count = 0; count < max && i < text.size(); ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++i;
    }
    return text.left(i);
}

} // namespace

void limitCodePoints(QLineEdit* field, int max)
{
    // Two code points a unit at most, so the plain limit never cuts what fits.
    field->setMaxLength(2 * max);
    QObject::connect(field, &QLineEdit::textChanged, field, [field, max](const QString& text) {
        if (codePointCount(text) <= max)
            return;
        const int cursor = field->cursorPosition();
        const QString kept = leftCodePoints(text, max);
        field->setText(kept);
        field->setCursorPosition(std::min<int>(cursor, int(kept.size())));
    });
}
