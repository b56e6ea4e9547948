#pragma once

#include "kit/paint/paint_kit.h"
#include "kit/paint/skin_textures.h"
#include "theme/theme_pack.h"

#include <QList>
#include <QWidget>

// A miniature page in a pack's own colours, shapes, card face, background and ornament, for the current
// brightness: header row, a card with two text lines and a chip, and a button. Paper shows as its flat
// page colour; the aurora pack gets its stars in dark mode.
struct MiniPreviewPainter {
    QString packId;
    bool dark = false;

    static constexpr quint32 kStarSeed = 7;
    static constexpr int kStarCount = 14;
    static QList<TextureDot> stars(QSizeF size);
    bool drawsStars() const;

    void paint(QPainter& p, QSizeF size) const;
    bool operator==(const MiniPreviewPainter&) const = default;
};

class MiniPreview final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MiniPreview)
public:
    explicit MiniPreview(const ThemePack& pack, QWidget* parent = nullptr);

    MiniPreviewPainter currentPainter() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_packId;
    PainterLayer<MiniPreviewPainter> m_layer;
};
