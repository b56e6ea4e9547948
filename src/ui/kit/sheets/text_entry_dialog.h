#pragma once

#include "choice_dialog.h"

#include <QCoroTask>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

// A dialog that asks for one text: title, message, a field (one line, or several lines showing up to
// `lines`) with its hint, and a row of buttons. The field takes the focus when shown.
class TextEntryDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextEntryDialog)
public:
    struct Options {
        QString title;
        QString message;
        QString text;
        QString hint;
        int lines = 1;
        QList<DialogChoice> choices;
    };

    TextEntryDialog(QWidget* context, const Options& options);

    QString text() const;
    QLineEdit* lineField() const { return m_line; }
    QPlainTextEdit* textField() const { return m_area; }
    QPushButton* button(const QString& label) const;

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_area = nullptr;
    QList<QPushButton*> m_buttons;
};

// The answer of the pressed button with the field's text as it stood; none when dismissed or when the
// button gives no answer.
struct TextEntryAnswer {
    QString answer;
    QString text;
};
QCoro::Task<std::optional<TextEntryAnswer>> showTextEntryDialog(QWidget* context, TextEntryDialog::Options options);
