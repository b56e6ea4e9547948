/*
 * Supplies shared building blocks for sheet forms: a spaced column, headings, and captioned title
 * and note fields. The add functions append to the column they are given, so call order is display
 * order.
 */
#include "sheet_form_parts.h"

#include "field_error_line.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace SheetFormParts {

// The form must not have a layout yet: Qt refuses to install a second one.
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
    auto* edit = new QLineEdit(title, form);
    auto* error = new FieldErrorLine(edit, form);
    column->addWidget(label);
    column->addWidget(edit);
    column->addWidget(error);
    return {label, edit, error};
}

QPlainTextEdit* addNoteField(QVBoxLayout* column, QWidget* form, const QString& note)
{
    auto* caption = new QLabel(QStringLiteral("备注（可选）"), form);
    caption->setProperty("textRole", QStringLiteral("secondary"));
    auto* edit = new QPlainTextEdit(note, form);
    // Fixed at two text lines plus 32 pixels: a line spacing of 20 gives 72. Longer notes scroll
    // inside.
    edit->setFixedHeight(2 * edit->fontMetrics().lineSpacing() + 32);
    column->addWidget(caption);
    column->addWidget(edit);
    return edit;
}

} // namespace SheetFormParts
