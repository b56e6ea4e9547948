#pragma once

#include "kit/icons/item_icons.h"

#include <QFrame>

class QLabel;
class QToolButton;

// The editor sheet's tile for one time value: icon, small muted label and, when clearable, a close icon on
// the first line; the value in semi-bold below. A tap on the tile reports `tapped`, one on the close icon
// only `cleared`.
class PickerTile final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerTile)
public:
    PickerTile(ItemIcon icon, const QString& label, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString& value);
    void setClearable(bool clearable);
    bool isClearable() const;
    QToolButton* clearButton() const { return m_clear; }

signals:
    void tapped();
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ItemIcon m_icon;
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QToolButton* m_clear = nullptr;
};

// The detail panel's row for one time value: icon, label, the value at the far end ("未设置" muted, or in
// the error colour when overdue) and a close icon after it while clearable.
class TimeRowTile final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeRowTile)
public:
    enum class Tone { normal, muted, error };

    TimeRowTile(ItemIcon icon, const QString& label, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    Tone tone() const { return m_tone; }
    void setValue(const QString& value, Tone tone);
    void setClearable(bool clearable);
    bool isClearable() const;
    QToolButton* clearButton() const { return m_clear; }

signals:
    void tapped();
    void cleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();

    ItemIcon m_icon;
    Tone m_tone = Tone::muted;
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QToolButton* m_clear = nullptr;
};
