#pragma once

#include "kit/icons/life_icons.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The title bar of a pushed page: a back arrow, the title and icon actions at the right (each with its
// tooltip, also its accessible name). Icons and text follow the theme unless a foreground is given.
class PageBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageBar)
public:
    static constexpr int kHeight = 56;

    explicit PageBar(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return m_title; }
    QToolButton* backButton() const { return m_back; }
    // Appended after the actions already there.
    QToolButton* addAction(LifeIcon icon, const QString& tooltip);
    // Appends a widget of the caller's (a text action, say) after the actions already there.
    void addTrailingWidget(QWidget* widget);
    void setActionIcon(QToolButton* action, LifeIcon icon);
    // Invalid: the theme's colour.
    void setForeground(const QColor& color);

signals:
    void backRequested();

private:
    void restyle();

    QToolButton* m_back;
    QLabel* m_title;
    QHBoxLayout* m_row;
    QList<QPair<QToolButton*, LifeIcon>> m_actions;
    QColor m_foreground;
};
