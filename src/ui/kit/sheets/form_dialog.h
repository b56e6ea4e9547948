#pragma once

#include "modal_overlay.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A dialog whose owner fills in the content and the buttons and decides itself when it closes (it stays
// open while its owner checks the input or waits for the service). Call open() once built.
class FormDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormDialog)
public:
    FormDialog(QWidget* context, const QString& title);

    // Where the content goes, under the title.
    QVBoxLayout* content() const { return m_content; }
    // A button at the end of the bottom row, after the ones already there.
    QPushButton* addButton(const QString& label, const QString& variant);
    QList<QPushButton*> buttons() const { return m_buttons; }
    void open();

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;

private:
    QVBoxLayout* m_content;
    QHBoxLayout* m_buttonRow;
    QList<QPushButton*> m_buttons;
};
