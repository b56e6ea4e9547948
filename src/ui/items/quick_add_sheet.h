#pragma once

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

class AppState;
class AppSheet;
class QLabel;
class QLineEdit;
class QuickAddSendButton;

// The quick-add sheet's content, bound to one day: undated lines land at 09:00 of that day (deadline lines
// too), and the line under the field describes the latest addition. It stays open for the next one.
class QuickAddSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickAddSheet)
public:
    QuickAddSheet(AppState& state, QDate day, const QString& title, QWidget* parent = nullptr);

    QDate day() const { return m_day; }
    QLineEdit* field() const { return m_field; }
    QuickAddSendButton* sendButton() const { return m_send; }
    // The last-added line; empty until the first addition.
    QString lastAdded() const;
    QCoro::Task<void> submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<AppState> m_state;
    QDate m_day;
    QLineEdit* m_field = nullptr;
    QuickAddSendButton* m_send = nullptr;
    QWidget* m_addedRow = nullptr;
    QLabel* m_addedLine = nullptr;
};

// "添加到今天" for the logical today, else "添加到 3月5日 星期三".
QString quickAddSheetTitle(QDate day);

// Opens the sheet over the calling screen's window; completes when it is dismissed.
QCoro::Task<void> showQuickAddSheet(QWidget* context, AppState& state, QDate day, QString title);
