#pragma once

#include "kit/sheets/modal_overlay.h"

#include <QCoroTask>
#include <optional>

class QPlainTextEdit;
class QPushButton;

// The dialog of one card quote: a field of at most 40 characters (one to two lines; Enter answers "保存"),
// "删除" when offered, "取消" and "保存" (only with text).
class QuoteEditDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuoteEditDialog)
public:
    static constexpr int kMaxLength = 40;
    enum class Answer { save, remove };

    QuoteEditDialog(QWidget* context, const QString& text, bool isNew, bool canDelete);

    QPlainTextEdit* field() const { return m_field; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    QString titleText() const { return m_title; }

protected:
    QRect panelGeometry() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onTextChanged();
    void answerSave();

    QString m_title;
    QString m_previous;
    bool m_limiting = false;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

struct QuoteEditResult {
    QuoteEditDialog::Answer answer = QuoteEditDialog::Answer::save;
    QString text; // trimmed; for save
};

// None when the dialog was closed without an answer.
QCoro::Task<std::optional<QuoteEditResult>> showQuoteEditDialog(QWidget* context, QString text, bool isNew,
                                                                bool canDelete);
