#pragma once

#include "modal_overlay.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class QPushButton;

// One button of a choice dialog: its text, the answer it gives and its look ("text", "danger", ...).
struct DialogChoice {
    QString label;
    QString answer; // empty: closes with no answer
    QString variant = QStringLiteral("text");
};

// A dialog that asks one question with several buttons in a row. Closing by the barrier or Esc gives no
// answer.
class ChoiceDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceDialog)
public:
    ChoiceDialog(QWidget* context, const QString& title, const QString& message, const QList<DialogChoice>& choices);

    QList<QPushButton*> buttons() const { return m_buttons; }
    QPushButton* button(const QString& label) const;

    // Off: only a button answers; taps on the barrier and Esc are ignored.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool dismissible() const { return m_dismissible; }

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QPushButton*> m_buttons;
    bool m_dismissible = true;
};

// The answer of the pressed button; none when dismissed or when the button gives none.
QCoro::Task<std::optional<QString>> showChoiceDialog(QWidget* context, const QString& title, const QString& message,
                                                     const QList<DialogChoice>& choices);
