/*
 * Shows a fault until the field's text changes. Changes made in code through setText() count as
 * well, so fill the field first and call showFault() afterwards.
 */
#include "field_error_line.h"

#include "theme/theme_controller.h"

#include <QLineEdit>

FieldErrorLine::FieldErrorLine(QLineEdit* field, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("fieldError"));
    hide();
    restyle();
    connect(field, &QLineEdit::textChanged, this, [this] {
        clear();
        hide();
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &FieldErrorLine::restyle);
}

void FieldErrorLine::showFault(const QString& text)
{
    setText(text);
    show();
}

void FieldErrorLine::restyle()
{
    setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
}
