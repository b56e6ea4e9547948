#pragma once

#include <QPushButton>

// The check-in tab's floating "新建": an extended button on the primary container with an add icon, in the
// pack's floating-button shape.
class CheckinCreateButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCreateButton)
public:
    explicit CheckinCreateButton(QWidget* parent = nullptr);

private:
    void restyle();
};
