#pragma once

#include "theme/app_theme.h"

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <utility>

class QDate;
class QHBoxLayout;
class QVBoxLayout;

// The spans of a text (start, length in UTF-16 units) drawn in the colour emoji font: a pictograph (U+1F000
// and up, or any character followed by U+FE0F) with its modifiers and whatever a zero-width joiner joins to
// it, so a joined sequence (a person with a skin tone or gender, a flag) stays one picture.
QList<std::pair<qsizetype, qsizetype>> posterEmojiRuns(const QString& text);

// One text of a poster card, drawn by hand so the card looks the same whatever the app's style sheet: a
// fixed style and colour, at most `maxLines` lines of its width (the last cut with "…"), each line
// `style.lineHeight` times the size tall. A wrapped text leaves no last line of one or two characters
// ("过」" alone): it takes more from the line above.
class PosterText final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterText)
public:
    PosterText(const QString& text, const TextStyle& style, const QColor& color, int maxLines = 1,
               QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    const QColor& color() const { return m_color; }
    // The lines as drawn at the current width.
    QStringList shownLines() const;
    void setAlignment(Qt::Alignment alignment);
    // One line that is drawn smaller rather than cut when it is wider than the widget.
    void setShrinkToFit(bool shrink);
    // A list of parts joined by `separator` ("专注 2 分钟 · 打卡 1 个"): lines break only between parts, so
    // no part is split across two lines.
    void setBreakOnlyAt(const QString& separator);
    // The font the text is drawn in at the current width.
    QFont shownFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Fewer than this many characters (closing marks and spaces not counted) make a lonely last line.
    static constexpr int kLeastLastLine = 3;
    static bool isLonelyLastLine(const QString& line);
    QStringList linesFor(int width) const;
    // The text wrapped at `width`; `cut` tells whether the last allowed line had to be cut short.
    QStringList wrappedLines(int width, const QFont& font, bool* cut) const;
    QStringList partLinesFor(int width, const QFont& font) const;
    QFont fontFor(int width) const;
    int lineHeight() const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines;
    double m_lineHeight;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_shrink = false;
    QString m_separator;
};

// A hairline rule across the card: 0.6 high, so it stays thin at any pixel ratio.
class PosterRule final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterRule)
public:
    explicit PosterRule(const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// A rounded bar filled to a fraction (clamped to 0..1) on a track.
class PosterBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterBar)
public:
    PosterBar(double fraction, const QColor& fill, const QColor& track, int height, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_fill, m_track;
};

// The ground of a poster card: a fixed width, corners of radius 24 and a linear gradient from the top
// left to the bottom right. The card sets its height from its content once built (finishLayout).
class PosterCardSurface : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterCardSurface)
public:
    const QColor& gradientStart() const { return m_from; }
    const QColor& gradientEnd() const { return m_to; }

protected:
    PosterCardSurface(int width, const QMargins& margins, const QColor& from, const QColor& to, QWidget* parent);
    QVBoxLayout* column() const { return m_column; }
    void finishLayout();
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    QColor m_from, m_to;
};

// White at the given opacity, the poster cards' text and ornament colour.
QColor posterWhite(double opacity = 1.0);

// A text style of the poster cards: size and line height in logical pixels and multiples of the size.
TextStyle posterStyle(double size, int weight = 400, double lineHeight = 1.4, double letterSpacing = 0);

// The top line of a report poster: "Plindo · " and the poster's name, small and spaced out.
PosterText* posterBrandLine(const QString& name);

// A figure of a report poster: the value large and bold over its caption. A value wider than its column
// ("3 小时 49 分") is drawn smaller rather than cut.
QWidget* posterFigure(const QString& value, const QString& caption, double valueSize, QWidget* parent);

// The closing line of a report poster: the motto, and on the right the calendar date it was drawn.
QHBoxLayout* posterDatedFooter(QDate today);
