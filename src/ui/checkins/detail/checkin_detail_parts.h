#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class AppCard;
class QLabel;
class QVBoxLayout;

// Small pieces the goal detail page's cards share.

// A label in the theme's font of the role, drawn in `color` (invalid: the text colour).
QLabel* detailLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
void paintDetailLabel(QLabel* label, const QColor& color);

// The theme's card with a column for its content.
AppCard* detailCard(QWidget* parent, QVBoxLayout** column, int spacing = 10);

// The goal's square icon box, tinted with its colour at 16 %: its emoji, else a flag outline.
class CheckinDetailIconBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinDetailIconBox)
public:
    CheckinDetailIconBox(QString icon, QColor color, int side, QWidget* parent = nullptr);
    const QString& icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_color;
};
