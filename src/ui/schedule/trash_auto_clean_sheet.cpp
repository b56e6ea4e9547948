/*
 * Shows a sheet with the choices for how long deleted things are kept and hands the tapped one
 * back to the awaiting caller. pickTrashAutoClean opens the sheet and waits; a tap on a row closes
 * it with that row's number of days, which travels back as the overlay's result. "从不" is 0 inside
 * the sheet, while callers give the current setting as an empty optional, so an empty result is
 * left free to mean that the sheet was dismissed. Nothing is saved here; applying the choice is up
 * to the caller.
 */
#include "trash_auto_clean_sheet.h"

#include "items/trash_texts.h"
#include "kit/icons/trash_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One period: its label, the subtitle of "从不", and a check mark when it is the current one.
class PeriodRow final : public QFrame {
public:
    PeriodRow(int days, bool checked, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_checked(checked), m_onTap(std::move(onTap))
    {
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse()
        // highlight in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(52);
        const AppThemeData& theme = currentTheme();
        // The label helper takes "never" as an empty optional, so 0 is translated: 0 becomes none,
        // 30 stays 30.
        const QString label = TrashTexts::autoCleanLabel(days == 0 ? std::nullopt : std::optional<int>(days));
        setObjectName(QStringLiteral("autoClean-") + QString::number(days));
        setAccessibleName(label);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new QLabel(label, this);
        title->setFont(theme.text.bodyLarge.font());
        texts->addWidget(title);
        if (days == 0) {
            auto* subtitle = new QLabel(QStringLiteral("默认，回收站里的东西一直留着"), this);
            subtitle->setFont(theme.text.bodySmall.font());
            subtitle->setProperty("textRole", QStringLiteral("secondary"));
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        // Keeps the texts clear of the painted check mark. With the right margin of 16 they end 44
        // px from the edge, and the mark starts at 40 px.
        row->addSpacing(28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(theme.scheme.onSurface, 0.05));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        // The mark is painted, not laid out: 22 px square, from 40 to 18 px off the right edge and
        // centred by taking half its size, 11, from the middle.
        if (m_checked)
            TrashIcons::paint(p, TrashIcon::check, QRectF(width() - 40, height() / 2.0 - 11, 22, 22),
                              theme.scheme.primary);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // Counts as a tap only if the left button is released inside the row, so sliding off
        // before letting go cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    bool m_checked;
    std::function<void()> m_onTap;
};

} // namespace

// An empty current setting becomes 0, which ticks the "从不" row. A current value that is not among
// periods() ticks no row.
TrashAutoCleanSheet::TrashAutoCleanSheet(AppSheet& sheet, std::optional<int> current) : m_checked(current.value_or(0))
{
    const AppThemeData& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 20, 8, 16);
    column->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("自动清理"), this);
    QFont bold = theme.text.titleLarge.font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(16, 0, 16, 0);
    column->addWidget(heading);
    auto* explanation = new QLabel(QStringLiteral("按删除时间算，到期的会被彻底删除"), this);
    explanation->setFont(theme.text.bodySmall.font());
    explanation->setProperty("textRole", QStringLiteral("secondary"));
    explanation->setContentsMargins(16, 0, 16, 8);
    column->addWidget(explanation);
    for (const int days : periods()) {
        // The callback keeps a reference to the sheet, so the sheet must outlive its rows. Rows
        // are appended in the order of periods(), which rowFor relies on.
        auto* row = new PeriodRow(days, days == m_checked, [&sheet, days] { sheet.closeWith(days); }, this);
        m_rows.append(row);
        column->addWidget(row);
    }
}

// Uses the position in periods() as the position in m_rows: 90 is at index 2 and gives the third
// row. A number that is not a period gives null.
QWidget* TrashAutoCleanSheet::rowFor(int days) const
{
    const qsizetype index = periods().indexOf(days);
    return index < 0 ? nullptr : m_rows.at(index);
}

QCoro::Task<std::optional<int>> pickTrashAutoClean(QWidget* context, std::optional<int> current)
{
    auto* sheet = new AppSheet(context, [&](AppSheet& s) { return new TrashAutoCleanSheet(s, current); });
    const std::optional<QVariant> result = co_await overlayResult(sheet);
    // Dismissal must stay apart from choosing "从不", which arrives as 0, so it is passed on as an
    // empty optional.
    if (!result)
        co_return std::nullopt;
    co_return result->toInt();
}
