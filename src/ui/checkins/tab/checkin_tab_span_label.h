#pragma once

#include "checkin_tab_texts.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// A card's small text made of spans, wrapped into at most `maxLines` lines of its width, the last one ending in
// "…" when it does not fit. A day count rolls its new value in from below when it changes (at once when motion
// is reduced). Its height follows its width through its size hint rather than height-for-width, which would
// make a list of a hundred cards measure every card again whenever one moves.
class CheckinSpanLabel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinSpanLabel)
public:
    static constexpr int kRollMs = 320;

    explicit CheckinSpanLabel(int maxLines, QWidget* parent = nullptr);

    void setSpans(const CheckinSpans& spans);
    const CheckinSpans& spans() const { return m_spans; }
    QString text() const { return checkinSpansText(m_spans); }
    void setTextFont(const QFont& font);
    void setTextColor(const QColor& color);
    bool isRolling() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    int lineCount() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Atom {
        QString text;
        bool bold = false;
        int span = -1; // the number span it stands for, -1 for text
    };
    struct Placed {
        Atom atom;
        double x = 0;
        int line = 0;
    };
    const QList<Atom>& atoms() const;
    void invalidate();
    void refitLines();
    // Lays the atoms out in `width`; the last line ends in "…" when they do not fit.
    QList<Placed> layout(double width, int* lines) const;
    double atomWidth(const Atom& atom) const;

    CheckinSpans m_spans;
    QHash<int, int> m_previous; // span index → the number before the roll
    int m_maxLines;
    QFont m_font;
    QFont m_bold;
    QColor m_color;
    QPointer<QVariantAnimation> m_roll;
    // Layouts ask for the height at the same width over and over: the pieces and the last answer are kept.
    mutable std::optional<QList<Atom>> m_atoms;
    mutable int m_heightWidth = -1;
    mutable int m_height = 0;
    int m_lines = 1; // for the current width
};
