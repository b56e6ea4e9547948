/*
 * Supplies the shared pieces of the editor forms: column() installs the layout on the form, the
 * add functions append captioned fields to it, and addActions() places the buttons. It is called
 * after the fields, because without a sheet the buttons simply follow what the column already
 * holds. The widgets belong to the form or the footer through Qt's parent links, and the returned
 * pointers are only for access.
 */
#include "sheet_form_parts.h"

#include "app_sheet.h"
#include "kit/controls/field_error_line.h"
#include "kit/controls/length_limit.h"
#include "models/record_limits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace SheetFormParts {

QVBoxLayout* column(QWidget* form)
{
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    return layout;
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("titleSmall"));
    return label;
}

TitleField addTitleField(QVBoxLayout* column, QWidget* form, const QString& caption, const QString& title)
{
    auto* label = new QLabel(caption, form);
    label->setProperty("textRole", QStringLiteral("secondary"));
    auto* edit = new QLineEdit(form);
    edit->setMaxLength(RecordLimits::kTitleChars);
    edit->setAccessibleName(caption);
    // Ties the caption to the field, so a mnemonic in the caption would move the focus there.
    label->setBuddy(edit);
    auto* error = new FieldErrorLine(edit, form);
    column->addWidget(label);
    column->addWidget(edit);
    column->addWidget(error);
    setBoundedText(edit, title, RecordLimits::kTitleChars);
    return {label, edit, error};
}

QPlainTextEdit* addNoteField(QVBoxLayout* column, QWidget* form, const QString& note)
{
    auto* caption = new QLabel(QStringLiteral("备注（可选）"), form);
    caption->setProperty("textRole", QStringLiteral("secondary"));
    auto* edit = new QPlainTextEdit(form);
    edit->setAccessibleName(caption->text());
    caption->setBuddy(edit);
    // Two lines of text plus 32 px for frame and padding: a line spacing of 18 gives 68 px. Longer
    // notes scroll inside the box.
    edit->setFixedHeight(2 * edit->fontMetrics().lineSpacing() + 32);
    column->addWidget(caption);
    column->addWidget(edit);
    setBoundedText(edit, note, RecordLimits::kNoteChars);
    // QPlainTextEdit has no maximum length of its own as QLineEdit does, so the limit on typing is
    // attached separately.
    limitTextArea(edit, RecordLimits::kNoteChars);
    return edit;
}

void addActions(QVBoxLayout* column, AppSheet* sheet, const QList<QWidget*>& buttons)
{
    if (!sheet) {
        column->addSpacing(4);
        for (QWidget* button : buttons)
            column->addWidget(button);
        return;
    }
    // Read before the column is changed, because the footer takes over the old bottom margin. With
    // the margins of column(), the form becomes 24, 20, 24, 8 and the footer 24, 8, 24, 24, so the
    // buttons line up with the fields.
    const QMargins margins = column->contentsMargins();
    column->setContentsMargins(margins.left(), margins.top(), margins.right(), 8);
    auto* footer = new QWidget;
    auto* rows = new QVBoxLayout(footer);
    rows->setContentsMargins(margins.left(), 8, margins.right(), margins.bottom());
    rows->setSpacing(column->spacing());
    // Adding a button to the footer's layout also makes the footer its parent, whatever parent it
    // had before.
    for (QWidget* button : buttons)
        rows->addWidget(button);
    sheet->setFooter(footer);
}

} // namespace SheetFormParts
