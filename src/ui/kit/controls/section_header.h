#pragma once

#include "kit/paint/paint_kit.h"
#include "theme/skin_tokens.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

// A slanted piece of tape with torn ends: paper, an ink tint and a shine band.
struct TapePainter {
    QColor ink;
    QColor paper;

    static QPainterPath outline(QSizeF size);
    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const TapePainter&) const = default;
};

// The ornament before a section title, drawn centred on its canvas (the canvas leaves room for a glow or
// the turned tape).
struct SectionOrnamentPainter {
    SectionHeaderOrnament ornament = SectionHeaderOrnament::none;
    QColor color;
    QColor paper; // tape only

    static constexpr double kBleed = 12;
    // The mark's own box in the row (none: empty).
    static QSizeF markSize(SectionHeaderOrnament ornament);
    // Room kept before the mark: a widget cannot paint outside itself, and a glow cut at the header's left
    // edge shows as a hard line.
    static double leadingRoom(SectionHeaderOrnament ornament);
    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const SectionOrnamentPainter&) const = default;
};

// The title line above a group on a page: the skin's ornament, a gap of 8 and the title in the medium
// title style, on one line ending in an ellipsis when it does not fit.
class SectionHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionHeader)
public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    void setColor(const QColor& color); // invalid: the theme's colours and the page accent
    void setInsets(const QMargins& insets);
    QMargins insets() const { return m_insets; }
    void setShowOrnament(bool show);

    // What is drawn for the current theme and page: ornament none when hidden or the skin has none.
    SectionOrnamentPainter ornamentPainter() const;
    QColor titleColor() const;
    // The title as drawn in the current width (elided).
    QString shownTitle() const;
    // Where the title starts, after the insets and the ornament with its gap.
    double titleLeft() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QFont titleFont() const;

    QString m_title;
    QColor m_color;
    QMargins m_insets{0, 4, 0, 8};
    bool m_showOrnament = true;
    PainterLayer<SectionOrnamentPainter> m_layer;
};
