#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The primary container's tint at 35 % over the highlighted card's face.
class CheckinInviteTint final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinInviteTint)
public:
    explicit CheckinInviteTint(QWidget* card);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The circle's invite card: the code in large spaced letters with "复制", and how a friend joins. The
// highlighted form (a circle of one, near the top) has its own heading and a tint.
class CheckinInviteCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinInviteCard)
public:
    CheckinInviteCard(const QString& code, bool highlight, QWidget* parent = nullptr);

    bool isHighlighted() const { return m_highlight; }
    QLabel* heading() const { return m_heading; }
    QLabel* codeLabel() const { return m_code; }
    QPushButton* copyButton() const { return m_copy; }

signals:
    void copyRequested(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_highlight;
    QWidget* m_tint = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_code = nullptr;
    QPushButton* m_copy = nullptr;
};
