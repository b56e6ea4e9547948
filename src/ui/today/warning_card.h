#pragma once

#include <QFrame>

class QLabel;
class QToolButton;
class QHBoxLayout;

// The card both health banners are drawn as: an icon, a title and a text in the theme's warning colour
// on a background tinted with it, and a close button.
class WarningCard : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WarningCard)
public:
    enum class Icon { bellOff, widgets };

    WarningCard(Icon icon, const QString& closeTooltip, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& text);
    QString title() const;
    QString text() const;
    QToolButton* closeButton() const { return m_close; }
    // A row under the text for action buttons.
    QHBoxLayout* actionRow() const { return m_actions; }

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    Icon m_icon;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QToolButton* m_close = nullptr;
    QHBoxLayout* m_actions = nullptr;
};
