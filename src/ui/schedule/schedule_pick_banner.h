#pragma once

#include <QFrame>

class ElidedLabel;
class QPushButton;

// The strip between the calendar and the lists while an item is picked: what a tap on a day will do with
// it, and "取消".
class SchedulePickBanner final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchedulePickBanner)
public:
    explicit SchedulePickBanner(QWidget* parent = nullptr);

    // "排过去" for an item without a schedule, "改到那天" for a scheduled one.
    static QString textFor(const QString& title, bool scheduled);
    void setItem(const QString& title, bool scheduled);
    QString text() const;
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    ElidedLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
};
