#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

class AppState;
class QLineEdit;

// The send control of quick add: a small filled button with an upward arrow ("添加"), enabled only while
// the field's trimmed text is not blank.
class QuickAddSendButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickAddSendButton)
public:
    QuickAddSendButton(QLineEdit* field, std::function<void()> submit, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The always-visible quick-capture field of the to-do views: one line of text becomes an item with the
// dates the text names. After a dated addition an info bar offers to drop the time or to swap schedule
// and deadline.
class QuickAddBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickAddBar)
public:
    explicit QuickAddBar(AppState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QuickAddSendButton* sendButton() const { return m_send; }
    // Puts the cursor in the field (the host's quick-capture shortcut).
    void focusInput();
    QCoro::Task<void> submit();

signals:
    void added(const Item& item);

private:
    QPointer<AppState> m_state;
    QLineEdit* m_field = nullptr;
    QuickAddSendButton* m_send = nullptr;
};
