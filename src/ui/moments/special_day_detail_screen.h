#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppState;
class PageBar;
class QLabel;
class QToolButton;

// One special day in large type on its colour's gradient: the headline and figure, the next date in a
// pill, the note, and pin, edit and delete. It reads the day afresh whenever the central state changes and
// closes itself once the day is gone.
class SpecialDayDetailScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpecialDayDetailScreen)
public:
    SpecialDayDetailScreen(AppState& state, QString specialDayId, QWidget* parent = nullptr);

    const QString& specialDayId() const { return m_id; }
    PageBar* bar() const { return m_bar; }
    QToolButton* pinAction() const { return m_pin; }
    QToolButton* editAction() const { return m_edit; }
    QToolButton* deleteAction() const { return m_delete; }
    QLabel* headlineLabel() const { return m_headline; }
    QLabel* figureLabel() const { return m_figure; }
    QLabel* unitLabel() const { return m_unit; }
    QLabel* infoLabel() const { return m_info; }
    QLabel* noteLabel() const { return m_note; }
    // The top colour of the gradient.
    QColor dayColor() const { return m_color; }

    QCoro::Task<void> _confirmDelete();

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void closeSoon();

    QPointer<AppState> m_state;
    QString m_id;
    QColor m_color;
    bool m_closing = false;
    PageBar* m_bar = nullptr;
    QToolButton* m_pin = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_figure = nullptr;
    QLabel* m_unit = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_footer = nullptr;
};
