#pragma once

#include <QWidget>
#include <functional>

class EmptyState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
struct EmptyStateContent;

// The load states the check-in pages share: a centred spinner, and a centred message in the secondary
// text colour over a tonal "重试".
QWidget* makeCheckinLoadingView(QWidget* parent);
QWidget* makeCheckinErrorView(QWidget* parent, QLabel** message, QPushButton** retry);

// The body of a check-in page that loads its content: the two load states above, an empty state, or the
// page's list in a scroll area. The page decides which one shows; a tap on "重试" is reported, not run.
class CheckinPageStates final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinPageStates)
public:
    // `emptyContent` is asked for the empty state's texts and icon the first time it shows.
    explicit CheckinPageStates(std::function<EmptyStateContent()> emptyContent, QWidget* parent = nullptr);
    ~CheckinPageStates() override;

    // Each drops the list shown before (showList replaces it).
    void showLoading();
    void showError(const QString& message);
    void showEmpty();
    void showList(QWidget* page);
    // Drops the list without changing what shows.
    void clearList();

    // "loading", "error", "empty" or "list".
    QString view() const;
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    EmptyState* emptyState() const { return m_empty; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The list is at most this wide, centred.
    static constexpr int kMaxListWidth = 720;
    // A page for showList: a transparent page whose centred column (returned in `list`) keeps the page margins.
    static QWidget* newCentredPage(QWidget** list);

signals:
    void retryRequested();

private:
    std::function<EmptyStateContent()> m_emptyContent;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_emptyHost = nullptr;
    EmptyState* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
};
