#pragma once

#include <QLabel>

class QLineEdit;

// The error line under a form's field: hidden until a fault is shown, in the theme's error colour, and
// cleared as soon as the field is edited.
class FieldErrorLine final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldErrorLine)
public:
    explicit FieldErrorLine(QLineEdit* field, QWidget* parent = nullptr);

    void showFault(const QString& text);
    // Empty while no fault is shown.
    QString fault() const { return isHidden() ? QString() : text(); }

private:
    void restyle();
};
