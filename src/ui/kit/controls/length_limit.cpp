/*
 * Keeps text fields to a character limit and tells the user when text was refused or only partly
 * shown. Refusals end in showLengthLimit(), which writes to a label under the field or, where no
 * column is found, to the window's info bar. setBoundedText() notes both the stored and the
 * displayed text, and keptText() later compares the field with that note to choose what to save.
 * The labels and notes are found through dynamic properties on the field itself; only the text
 * area limiter keeps its state in its handler.
 */
#include "length_limit.h"

#include "kit/controls/shown_text.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_host.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

namespace {

constexpr char kLineProperty[] = "lengthLimitLine";
constexpr char kCutLineProperty[] = "cutTextLine";
constexpr char kStoredProperty[] = "boundedStored";
constexpr char kShownProperty[] = "boundedShown";

QString lengthLimitText(int max)
{
    return QStringLiteral("最多 %1 个字").arg(max);
}

// Where a line under `field` goes: the column holding it, directly or inside a row, and the place after it.
struct LineSlot {
    QBoxLayout* column = nullptr;
    int index = -1;
    bool holds = false;
};

// Walks the layout tree depth first and returns the innermost top-to-bottom box around the field.
// A level that holds the field but is no such box answers with holds set and no column, and its
// parent then tries itself. For a field in a row that is item 2 of a column, the row gives
// {nullptr, -1, true} and the column gives index 3, below the whole row.
LineSlot slotUnder(QLayout* layout, const QWidget* field)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        bool holds = item->widget() == field;
        if (!holds && item->layout()) {
            const LineSlot inner = slotUnder(item->layout(), field);
            if (inner.column)
                return inner;
            holds = inner.holds;
        }
        if (!holds)
            continue;
        auto* box = qobject_cast<QBoxLayout*>(layout);
        if (box && box->direction() == QBoxLayout::TopToBottom)
            return {box, i + 1, true};
        return {nullptr, -1, true};
    }
    return {};
}

qsizetype textLength(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text().size();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field))
        return area->toPlainText().size();
    return 0;
}

void styleLine(QLabel* line)
{
    const AppThemeData& t = currentTheme();
    line->setFont(t.text.bodySmall.font());
    line->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColor(t.scheme.onSurfaceVariant)));
}

// A hidden line put under the field in its column, kept in the field's `property`; null when the field sits in
// no column.
QLabel* lineUnder(QWidget* field, const char* property, const QString& name)
{
    QWidget* host = field->parentWidget();
    if (!host || !host->layout())
        return nullptr;
    const LineSlot slot = slotUnder(host->layout(), field);
    if (!slot.column)
        return nullptr;
    auto* line = new QLabel(host);
    line->setObjectName(name);
    line->setWordWrap(true);
    line->hide();
    styleLine(line);
    slot.column->insertWidget(slot.index, line);
    // Kept as a QPointer so that a deleted label reads back as null instead of dangling.
    field->setProperty(property, QVariant::fromValue(QPointer<QLabel>(line)));
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, line, [line] { styleLine(line); });
    return line;
}

// The field's helper line, made and put under it the first time; null when the field sits in no column.
QLabel* helperLine(QWidget* field, int max)
{
    if (QLabel* made = lengthLimitLine(field))
        return made;
    QLabel* line = lineUnder(field, kLineProperty, QStringLiteral("lengthLimit"));
    if (!line)
        return nullptr;
    line->setText(lengthLimitText(max));
    // Once the text is shorter than the limit again there is nothing left to say.
    const auto follow = [field, line, max] {
        // At exactly max characters the line stays, since one more would still be refused.
        if (textLength(field) < max)
            line->hide();
    };
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        QObject::connect(edit, &QLineEdit::textChanged, line, follow);
    else if (auto* area = qobject_cast<QPlainTextEdit*>(field))
        QObject::connect(area, &QPlainTextEdit::textChanged, line, follow);
    return line;
}

// Notes what a field was filled with, and says on the line under it when that is only the stored text's
// beginning.
void noteBounded(QWidget* field, const QString& stored, const QString& shown, int max)
{
    field->setProperty(kStoredProperty, stored);
    field->setProperty(kShownProperty, shown);
    const bool cut = stored.size() > max;
    QLabel* line = cutTextLine(field);
    if (!line && cut)
        line = lineUnder(field, kCutLineProperty, QStringLiteral("cutText"));
    if (!line)
        return;
    line->setVisible(cut);
    if (cut)
        line->setText(
            QStringLiteral("原文有 %1 字，这里只显示前 %2 字；修改后只保存显示的部分").arg(stored.size()).arg(max));
}

// With 120 characters stored and 100 shown, an untouched field gives back all 120; with one of
// them deleted it gives the 99 left. A field never filled through noteBounded() has no valid
// property and gives what it reads.
QString keptFrom(const QWidget* field, const QString& reads)
{
    const QVariant shown = field->property(kShownProperty);
    return shown.isValid() && shown.toString() == reads ? field->property(kStoredProperty).toString() : reads;
}

} // namespace

QLabel* lengthLimitLine(const QWidget* field)
{
    return field ? field->property(kLineProperty).value<QPointer<QLabel>>().data() : nullptr;
}

void showLengthLimit(QWidget* field, int max)
{
    if (QLabel* line = helperLine(field, max)) {
        line->setText(lengthLimitText(max));
        line->show();
        return;
    }
    QWidget* window = field->window();
    const QString text = lengthLimitText(max);
    // Holding a key down at the limit refuses every repeat: one bar says it.
    if (FeedbackBar* shown = FeedbackHost::of(window)->currentBar(); shown && shown->messageText() == text)
        return;
    showInfoBar(window, text);
}

void tellLengthLimit(QLineEdit* field, int max)
{
    QObject::connect(field, &QLineEdit::inputRejected, field, [field, max] { showLengthLimit(field, max); });
}

void limitTextArea(QPlainTextEdit* area, int max)
{
    auto previous = std::make_shared<QString>(area->toPlainText());
    auto limiting = std::make_shared<bool>(false);
    QObject::connect(area, &QPlainTextEdit::textChanged, area, [area, max, previous, limiting] {
        if (*limiting)
            return;
        const QString text = area->toPlainText();
        if (text.size() > max) {
            *limiting = true;
            // With max 5, a paste that turns abc into abcdefg keeps abcde, while a letter put into
            // the middle of a full abcde is refused whole: cutting the end there would push out
            // the old last letter.
            const QString kept = previous->size() >= max ? *previous : text.left(max);
            // This emits textChanged again; the limiting flag makes that nested call return at
            // once.
            area->setPlainText(kept);
            area->moveCursor(QTextCursor::End);
            *limiting = false;
            showLengthLimit(area, max);
        }
        *previous = area->toPlainText();
    });
}

void setBoundedText(QLineEdit* field, const QString& stored, int max)
{
    // The field would cut the text at its own maxLength() anyway; with the smaller of the two, the
    // note and its number match what is visible.
    max = std::min(max, field->maxLength());
    field->setText(editablePart(stored, max));
    // Read back from the field, because keptFrom() compares with the field's own reading rather
    // than with the string passed in.
    noteBounded(field, stored, field->text(), max);
}

void setBoundedText(QPlainTextEdit* area, const QString& stored, int max)
{
    area->setPlainText(editablePart(stored, max));
    noteBounded(area, stored, area->toPlainText(), max);
}

QString keptText(const QLineEdit* field)
{
    return keptFrom(field, field->text());
}

QString keptText(const QPlainTextEdit* area)
{
    return keptFrom(area, area->toPlainText());
}

QLabel* cutTextLine(const QWidget* field)
{
    return field ? field->property(kCutLineProperty).value<QPointer<QLabel>>().data() : nullptr;
}
