#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The title bar of a tab page: the title, then the inspiration pill, the page's own icon actions and the
// settings gear (narrow windows only).
class TabTitleBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabTitleBar)
public:
    static constexpr int kHeight = 64;

    explicit TabTitleBar(const QString& title, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    void setTitle(const QString& title);
    // An icon action before the settings gear; the tooltip is also its accessible name.
    QToolButton* addAction(const QIcon& icon, const QString& tooltip);

private:
    void restyle();

    QLabel* m_title;
    QHBoxLayout* m_row;
    int m_actionsAt = 0;
};
