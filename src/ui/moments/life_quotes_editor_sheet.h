#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppSheet;
class AppState;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One quote of the library: the quote icon, the quote in at most two lines and at the right the "今日"
// badge (today's quote) or a faded edit icon. A click edits it.
class QuoteRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuoteRow)
public:
    QuoteRow(const QString& quote, bool today, QWidget* parent = nullptr);

    const QString& quote() const { return m_quote; }
    bool isToday() const { return m_today; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_quote;
    bool m_today;
};

// The card quote library: "新增寄语", every quote in order, "恢复默认" (only for a list of the user's own)
// and the count. Every change goes straight to the central state.
class LifeQuotesEditorForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifeQuotesEditorForm)
public:
    explicit LifeQuotesEditorForm(AppState& state, QWidget* parent = nullptr);

    // The height it is shown in (the window the sheet covers, else the screen) × 0.8, less the bottom inset
    // and 28 px, within 360..640.
    static int heightFor(int availableHeight);

    QPushButton* addButton() const { return m_add; }
    QList<QuoteRow*> rows() const;
    QPushButton* resetButton() const { return m_reset; }
    QLabel* countLabel() const { return m_count; }

    // Without an index, a new quote.
    QCoro::Task<void> _editQuote(std::optional<int> index = std::nullopt);
    QCoro::Task<void> _resetToDefault();

private:
    void refresh();

    QPointer<AppState> m_state;
    QPushButton* m_add = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_count = nullptr;
};

QCoro::Task<void> showLifeQuotesEditorSheet(QWidget* context, AppState& state);
