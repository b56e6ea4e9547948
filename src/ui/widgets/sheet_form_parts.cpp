#include "sheet_form_parts.h"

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
    TitleField field{new QLabel(caption, form), new QLineEdit(title, form), new QLabel(form)};
    field.caption->setProperty("textRole", QStringLiteral("secondary"));
    field.error->setObjectName(QStringLiteral("fieldError"));
    field.error->hide();
    column->addWidget(field.caption);
    column->addWidget(field.edit);
    column->addWidget(field.error);
    QObject::connect(field.edit, &QLineEdit::textChanged, field.error, &QWidget::hide);
    return field;
}

QPlainTextEdit* addNoteField(QVBoxLayout* column, QWidget* form, const QString& note)
{
    auto* caption = new QLabel(QStringLiteral("备注（可选）"), form);
    caption->setProperty("textRole", QStringLiteral("secondary"));
    auto* edit = new QPlainTextEdit(note, form);
    edit->setFixedHeight(2 * edit->fontMetrics().lineSpacing() + 32);
    column->addWidget(caption);
    column->addWidget(edit);
    return edit;
}

} // namespace SheetFormParts
