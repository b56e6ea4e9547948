#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QLabel;

// One icon choice of the goal editor: the emoji on a 40 px rounded square; the chosen one is filled with
// the primary container colour and outlined in the primary colour.
class CheckinIconChip final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinIconChip)
public:
    static constexpr int kSide = 40;
    explicit CheckinIconChip(const QString& emoji, QWidget* parent = nullptr);

    const QString& emoji() const { return m_emoji; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emoji;
};

// One colour of the goal editor's palette: a 30 px disc; the chosen one has a ring in the on-surface colour
// and a white check.
class CheckinColorDot final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinColorDot)
public:
    static constexpr int kSide = 30;
    static constexpr int kPad = 4;
    CheckinColorDot(quint32 argb, QWidget* parent = nullptr);

    quint32 argb() const { return m_argb; }
    QSize sizeHint() const override { return {kSide + 2 * kPad, kSide + 2 * kPad}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 m_argb;
};

// The line of a circle in the editor: the people icon beside a muted explanation.
class CheckinSharedNote final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinSharedNote)
public:
    explicit CheckinSharedNote(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
};
