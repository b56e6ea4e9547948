#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>
#include <optional>

class BrandMark;
class QLabel;
class QPushButton;

// What an empty list or day shows: a tinted circle with the brand mark (at a sand progress) or an icon,
// a title, an optional subtitle and an optional action button, centred in the space given.
struct EmptyStateContent {
    QIcon icon;
    std::optional<double> brandProgress;
    QString title;
    QString subtitle;
    bool compact = false;
    QString actionLabel;
    std::function<void()> onAction; // the button shows only with both a label and an action
};

class EmptyState final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyState)
public:
    explicit EmptyState(EmptyStateContent content, QWidget* parent = nullptr);

    const EmptyStateContent& content() const { return m_content; }
    double circleDiameter() const { return m_content.compact ? 64 : 104; }
    BrandMark* brandMark() const { return m_mark; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QPushButton* actionButton() const { return m_action; }

private:
    void restyle();

    EmptyStateContent m_content;
    QWidget* m_badge = nullptr;
    BrandMark* m_mark = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_action = nullptr;
};
