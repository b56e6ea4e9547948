#pragma once

#include <QPointer>
#include <QWidget>

class AppState;
class ElidedLabel;
class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class WishTile;

// The wishes column of the Moments tab: the header with the achieved count, the template library and "许愿";
// the open wishes, then the achieved ones folded under their header; a prompt box while there are none.
// Redrawn whenever the central state changes.
class WishesSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishesSection)
public:
    explicit WishesSection(AppState& state, QWidget* parent = nullptr);

    bool showsAchieved() const { return m_showAchieved; }
    ElidedLabel* countLabel() const { return m_count; }
    QToolButton* templateButton() const { return m_templates; }
    QPushButton* wishButton() const { return m_wish; }
    // Null while there are no achieved wishes.
    QPushButton* _achievedHeader() const { return m_achievedHeader; }
    // Null while there are wishes.
    QAbstractButton* emptyBox() const { return m_emptyBox; }
    QPushButton* emptyTemplateButton() const { return m_emptyTemplates; }
    QList<WishTile*> tiles() const;

    void rebuild();

private:
    void clearList();

    QPointer<AppState> m_state;
    bool m_showAchieved = false;
    ElidedLabel* m_count = nullptr;
    QToolButton* m_templates = nullptr;
    QPushButton* m_wish = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPushButton* m_achievedHeader = nullptr;
    QAbstractButton* m_emptyBox = nullptr;
    QPushButton* m_emptyTemplates = nullptr;
};
