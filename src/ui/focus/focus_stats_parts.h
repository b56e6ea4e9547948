#pragma once

#include "focus/focus_statistics.h"
#include "models/enums.h"

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ElidedLabel;
class FocusSession;
class ItemActionsMenu;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// One bar of the distribution card, before it is drawn.
struct FocusStatBar {
    enum class Tone { primary, tertiary, outline, quadrant };
    QString title;
    QString tag; // empty: none
    int minutes = 0;
    double fraction = 0; // of the largest bar
    double share = 0;    // of the period's time
    Tone tone = Tone::outline;
    std::optional<Quadrant> quadrant; // for Tone::quadrant
};

// The first 8 targets, then "其他 n 项" for the rest.
QList<FocusStatBar> focusTargetBars(const QList<FocusBucket>& buckets);
// One bar per kind with time, in kind order.
QList<FocusStatBar> focusQuadrantBars(const QMap<FocusShareKind, int>& minutesByKind);
// The share as a whole percentage, halves away from zero.
int focusSharePercent(double share);

// A card of the statistics screen: an icon and a bold title with an optional control at the right, the
// content below.
class FocusStatCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusStatCard)
public:
    FocusStatCard(const QIcon& icon, const QString& title, QWidget* control, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }
    QString title() const;

private:
    QLabel* m_title;
    QVBoxLayout* m_content;
};

// "‹ label ›": an arrow without an action is disabled.
class FocusNavigator final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusNavigator)
public:
    FocusNavigator(const QString& label, const QString& backTip, std::function<void()> onBack,
                   const QString& forwardTip, std::function<void()> onForward, QWidget* parent = nullptr);
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QString label() const;

private:
    QToolButton* m_back;
    QToolButton* m_forward;
    QLabel* m_label;
};

// A large bold value above a small muted caption.
QWidget* focusStatFigure(const QString& value, const QString& caption, QWidget* parent);
// A row of figures in equal widths.
QWidget* focusStatFigures(const QList<std::pair<QString, QString>>& figures, QWidget* parent);
// A centred muted line.
QLabel* focusStatHint(const QString& text, QWidget* parent);

// A bar of the distribution card: title, optional tag pill, "minutes · p%" and a thin progress bar.
class FocusBarRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusBarRow)
public:
    FocusBarRow(const FocusStatBar& bar, const QColor& color, QWidget* parent = nullptr);
    const FocusStatBar& bar() const { return m_bar; }
    QColor color() const { return m_color; }
    QString figureText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusStatBar m_bar;
    QColor m_color;
    QLabel* m_figure;
};

// A session of the day card: its times, title, a muted line of details and the edit/delete menu.
class FocusSessionRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusSessionRow)
public:
    FocusSessionRow(const FocusSession& session, std::function<void()> onEdit, std::function<void()> onDelete,
                    QWidget* parent = nullptr);
    static QString timesText(const FocusSession& session);
    static QString titleText(const FocusSession& session);
    static QString detailText(const FocusSession& session);
    QString title() const;
    QString detail() const;
    ItemActionsMenu* menu() const { return m_menu; }

private:
    ElidedLabel* m_title;
    QLabel* m_detail;
    ItemActionsMenu* m_menu;
};
