#pragma once

#include <QPointer>
#include <QWidget>

class AppState;
class QLabel;
class QLineEdit;
class InspirationResultsModel;
class QListView;
class QStackedLayout;
class QToolButton;

// The search over the notes' text: results follow the typing (the query trimmed and lower-cased), each a
// row with the note's first line and a snippet around the match. Choosing a row reports the note; the
// page that opened the search takes it from there.
class InspirationSearchPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InspirationSearchPage)
public:
    explicit InspirationSearchPage(AppState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* clearAction() const { return m_clear; }
    // The centred hint or the no-result text.
    QLabel* messageLabel() const { return m_message; }
    QListView* results() const { return m_results; }
    int resultCount() const;
    // The first line shown for a row.
    QString resultTitle(int row) const;

    void setQuery(const QString& text);

signals:
    void picked(const QString& noteId);
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void restyle();

    QPointer<AppState> m_state;
    QToolButton* m_back = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_clear = nullptr;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QListView* m_results = nullptr;
    InspirationResultsModel* m_model = nullptr;
};
