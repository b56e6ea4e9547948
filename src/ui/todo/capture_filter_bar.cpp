/*
 * Keeps a row of checkable chips in step with the filter its owner holds. The owner calls setChips
 * with the tags and the selection; chips are rebuilt when the shown set differs, and otherwise
 * just their checked state and the plan icon are refreshed. Clicks go out as signals, and the bar
 * stores no selection beyond the chips' own checked state. Until the first setChips call there are
 * no chips at all.
 */
#include "capture_filter_bar.h"

#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "models/record_limits.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>

namespace {

QPushButton* makeChip(const QString& text, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(32);
    return chip;
}

} // namespace

CaptureFilterBar::CaptureFilterBar(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("captureFilters"));
    // The 44 px are a 32 px chip with the row's margins of 6 above and below; change these
    // together.
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void CaptureFilterBar::setChips(const QStringList& tags, bool planChip, bool planSelected,
                                const std::optional<QString>& selectedTag)
{
    QStringList shown = tags.mid(0, RecordLimits::kTagChipsShown);
    // A chosen tag that fell out of the most used keeps its chip, in the last place.
    if (selectedTag && !shown.contains(*selectedTag) && tags.contains(*selectedTag)) {
        // Room is made just when the row is full. If the limit were 3, tags a, b, c, d with d
        // chosen would show a, b, d.
        if (shown.size() == RecordLimits::kTagChipsShown)
            shown.removeLast();
        shown.append(*selectedTag);
    }
    // The lists are compared in order, so the same tags in a new order also rebuild the row. The
    // plan chip's pointer doubles as the record of whether it is present.
    if (!m_all || shown != m_tags || planChip != (m_plan != nullptr))
        makeChips(shown, planChip);
    // setChecked does not emit clicked, so applying the selection here does not send the filter
    // signals again.
    m_all->setChecked(!planSelected && !selectedTag);
    if (m_plan) {
        m_plan->setChecked(planSelected);
        m_plan->setIcon(ItemIcons::icon(ItemIcon::route, currentTheme().scheme.onSurfaceVariant));
    }
    // Chips and m_tags run in parallel by index. An empty selectedTag equals no tag, so all tag
    // chips are then unchecked.
    for (qsizetype i = 0; i < m_tagChips.size(); ++i)
        m_tagChips.at(i)->setChecked(!planSelected && selectedTag == m_tags.at(i));
}

void CaptureFilterBar::makeChips(const QStringList& tags, bool planChip)
{
    // The row is filled before it is shown, so it is laid out once rather than again for each chip; the old row
    // goes once the click that may have asked for this has returned.
    if (QWidget* old = takeWidget()) {
        // takeWidget hands ownership back to the caller, so the old row has to be deleted here.
        old->hide();
        old->deleteLater();
    }
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    m_all = makeChip(QStringLiteral("全部"), content);
    connect(m_all, &QPushButton::clicked, this, [this] { emit allChosen(); });
    row->addWidget(m_all);
    // The old chip goes away with the old row, so the pointer is cleared even when no new plan
    // chip is made.
    m_plan = nullptr;
    if (planChip) {
        m_plan = makeChip(QStringLiteral("心愿计划"), content);
        m_plan->setIconSize(QSize(16, 16));
        connect(m_plan, &QPushButton::clicked, this, [this](bool checked) { emit planToggled(checked); });
        row->addWidget(m_plan);
    }
    m_tagChips.clear();
    for (const QString& tag : tags) {
        // The label may be cut, but the handler captures the whole tag, so the signal carries the
        // uncut name.
        QPushButton* chip = makeChip(u'#' + cutText(tag, RecordLimits::kTagChars), content);
        connect(chip, &QPushButton::clicked, this, [this, tag](bool checked) { emit tagToggled(tag, checked); });
        row->addWidget(chip);
        m_tagChips.append(chip);
    }
    row->addStretch(1);
    m_tags = tags;
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
}

QList<QPushButton*> CaptureFilterBar::chips() const
{
    QList<QPushButton*> out;
    if (!m_all)
        return out;
    out.append(m_all);
    if (m_plan)
        out.append(m_plan);
    out.append(m_tagChips);
    return out;
}

// Compares the text as displayed, so a tag needs its leading # and its cut form; the first match
// wins, and null means no such chip.
QPushButton* CaptureFilterBar::chip(const QString& text) const
{
    for (QPushButton* chip : chips()) {
        if (chip->text() == text)
            return chip;
    }
    return nullptr;
}
