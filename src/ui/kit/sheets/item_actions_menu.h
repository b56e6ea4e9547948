#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <functional>

// One entry of an item row's overflow menu. Its callback belongs to the row that built it.
struct ItemAction {
    QString label;
    QIcon icon;
    std::function<void()> onTap;
    bool destructive = false; // drawn in the theme's error colour
};

class ItemActionsPopup;

// The overflow trigger of item rows: a vertical three-dot button that opens the row's entries in a popup
// anchored to it. The compact form suits dense rows. It keeps no state beyond the entries of the row's
// last rebuild.
class ItemActionsMenu final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemActionsMenu)
public:
    static inline const QString kDefaultTooltip = QStringLiteral("更多操作");

    explicit ItemActionsMenu(QList<ItemAction> actions, bool compact = false, const QString& tooltip = kDefaultTooltip,
                             QWidget* parent = nullptr);

    const QList<ItemAction>& actions() const { return m_actions; }
    void setActions(QList<ItemAction> actions) { m_actions = std::move(actions); }
    bool isCompact() const { return m_compact; }
    // The open popup, or null.
    ItemActionsPopup* popup() const { return m_popup; }
    // Opens the popup with the current entries (what a tap on the trigger does).
    ItemActionsPopup* openPopup();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ItemAction> m_actions;
    bool m_compact;
    QPointer<ItemActionsPopup> m_popup;
};

// The popup list: one 48 px row per entry, icon first, destructive ones in the error colour. Choosing a row
// closes the popup and runs that entry; dismissing it runs nothing.
class ItemActionsPopup final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemActionsPopup)
public:
    static constexpr int kRowHeight = 48;

    ItemActionsPopup(QList<ItemAction> actions, QWidget* anchor);

    int count() const { return int(m_actions.size()); }
    QString labelAt(int index) const { return m_actions.value(index).label; }
    // The colour the entry's icon and text are drawn in.
    QColor colorAt(int index) const;
    QRect rowRect(int index) const;
    // Closes the popup and runs the entry with that index.
    void choose(int index);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(const QPoint& pos) const;
    void placeBelow(QWidget* anchor);

    QList<ItemAction> m_actions;
    int m_hovered = -1;
};
