/*
 * Offers a fixed row of emojis in a sheet and gives back the one tapped. The show function passes
 * a builder that makes the picker for the sheet; a click on a tile closes that sheet with its
 * emoji, and the waiting coroutine resumes with it. The picker itself keeps no choice: the current
 * reaction only decides which tile is outlined.
 */
#include "checkin_react_picker.h"

#include "kit/controls/flow_layout.h"
#include "kit/sheets/app_sheet.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

const QStringList CheckinReactPicker::kEmojis{
    QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("🔥"),
    QStringLiteral("👏"), QStringLiteral("💪"),      QStringLiteral("🌟"),
};

ReactTile::ReactTile(const QString& emoji, bool current, QWidget* parent)
    : QAbstractButton(parent), m_emoji(emoji), m_current(current)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(emoji);
    setText(emoji);
}

void ReactTile::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 2 wide and centred on its path, so it reaches 1 beyond the box; the inset
    // keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Pressed is tested before hover, because a pressed tile is usually under the mouse as well.
    p.setBrush(withAlpha(s.primary, isDown() ? 0.16 : underMouse() ? 0.12 : 0.07));
    p.setPen(m_current ? QPen(s.primary, 2) : Qt::NoPen);
    p.drawRoundedRect(box, 12, 12);
    QFont f = font();
    f.setPixelSize(28);
    p.setFont(f);
    p.setPen(s.onSurface);
    p.drawText(rect(), Qt::AlignCenter, m_emoji);
}

CheckinReactPicker::CheckinReactPicker(AppSheet& sheet, const std::optional<QString>& current, const QString& name)
    : m_title(QStringLiteral("给 ") + name + QStringLiteral(" 一个鼓励"))
{
    setObjectName(QStringLiteral("checkinReactPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 28);
    column->setSpacing(16);
    auto* title = new QLabel(m_title, this);
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* row = new QWidget(this);
    auto* flow = new FlowLayout(row, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& emoji : kEmojis) {
        // No tile is outlined when there is no current reaction or when it is not among the
        // offered emojis.
        auto* tile = new ReactTile(emoji, current && *current == emoji, row);
        flow->addWidget(tile);
        m_tiles.append(tile);
        // The emoji is captured by copy, as the loop's reference ends before any click. The sheet
        // is also the connection's context, so the connection ends with it and the captured
        // reference is not used afterwards.
        connect(tile, &QAbstractButton::clicked, &sheet, [&sheet, emoji] { sheet.closeWith(emoji); });
    }
    column->addWidget(row);
}

QCoro::Task<std::optional<QString>> showCheckinReactPicker(QWidget* context, std::optional<QString> current,
                                                           QString name)
{
    const AppSheet::Builder build = [current, name](AppSheet& sheet) -> QWidget* {
        return new CheckinReactPicker(sheet, current, name);
    };
    const std::optional<QVariant> result = co_await showAppEditorSheet(context, build);
    // A sheet closed without a value is passed on as none, which stays distinct from an empty
    // text.
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
