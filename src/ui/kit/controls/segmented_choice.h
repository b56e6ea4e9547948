#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

// A row of two or more mutually exclusive choices drawn as one segmented control.
class SegmentedChoice final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedChoice)
public:
    SegmentedChoice(const QStringList& labels, bool compact, QWidget* parent = nullptr);

    int current() const { return m_current; }
    void setCurrent(int index);
    QPushButton* button(int index) const { return m_buttons.at(index); }

signals:
    void picked(int index);

private:
    void restyle();

    QList<QPushButton*> m_buttons;
    int m_current = 0;
    bool m_compact;
};
