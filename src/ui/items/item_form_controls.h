#pragma once

#include "models/enums.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QWidget>

class QLabel;

class QPushButton;

// A small muted caption above a group of controls ("状态", "四象限", ...).
QLabel* makeCaption(const QString& text, QWidget* parent);

// The five quadrant chips, each with its dot, in quadrant order; choosing one (also the selected one)
// reports `chosen`.
class QuadrantChips final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuadrantChips)
public:
    explicit QuadrantChips(QWidget* parent = nullptr);

    static QString label(Quadrant quadrant);
    // The same in light and dark themes.
    static QColor dotColor(Quadrant quadrant);

    void setCurrent(Quadrant quadrant);
    Quadrant current() const { return m_current; }
    QPushButton* chip(Quadrant quadrant) const;

signals:
    void chosen(Quadrant quadrant);

private:
    QList<QPushButton*> m_chips;
    Quadrant m_current = Quadrant::unsorted;
};

// The three reminder presets as selectable chips; the owner sets which are enabled and selected.
class ReminderPresetChips final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderPresetChips)
public:
    explicit ReminderPresetChips(QWidget* parent = nullptr);

    void setState(int index, bool enabled, bool selected);
    QPushButton* chip(int index) const { return m_chips.value(index); }

signals:
    void chosen(int index);

private:
    QList<QPushButton*> m_chips;
};

// A borderless-capable text field that grows from minLines to maxLines with its text. With submitOnEnter,
// Enter reports `submitted` instead of breaking the line. Losing the focus reports `focusLost`.
class GrowingTextEdit final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrowingTextEdit)
public:
    GrowingTextEdit(int minLines, int maxLines, bool submitOnEnter, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }

signals:
    void submitted();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    int m_minLines;
    int m_maxLines;
    bool m_submitOnEnter;
};
