#pragma once

#include <QAbstractButton>

// The small "灵感" pill that tab pages put in their title bars: a light bulb and the word, in the theme's
// secondary-container colours. A tap opens the inspiration notes.
class InspirationEntryButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InspirationEntryButton)
public:
    explicit InspirationEntryButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void open();
    QFont labelFont() const;

    bool m_hovered = false;
};
