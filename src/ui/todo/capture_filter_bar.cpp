#include "capture_filter_bar.h"

#include "kit/icons/item_icons.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>

namespace {

QPushButton* makeChip(const QString& text, bool selected, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(32);
    return chip;
}

} // namespace

CaptureFilterBar::CaptureFilterBar(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("captureFilters"));
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(16, 6, 16, 6);
    m_row->setSpacing(8);
    setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on
}

void CaptureFilterBar::setChips(const QStringList& tags, bool planChip, bool planSelected,
                                const std::optional<QString>& selectedTag)
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QPushButton* all = makeChip(QStringLiteral("全部"), !planSelected && !selectedTag, m_content);
    connect(all, &QPushButton::clicked, this, [this] { emit allChosen(); });
    m_row->addWidget(all);
    if (planChip) {
        QPushButton* plan = makeChip(QStringLiteral("心愿计划"), planSelected, m_content);
        plan->setIcon(ItemIcons::icon(ItemIcon::route, currentTheme().scheme.onSurfaceVariant));
        plan->setIconSize(QSize(16, 16));
        connect(plan, &QPushButton::clicked, this, [this](bool checked) { emit planToggled(checked); });
        m_row->addWidget(plan);
    }
    for (const QString& tag : tags) {
        QPushButton* chip = makeChip(u'#' + tag, !planSelected && selectedTag == tag, m_content);
        connect(chip, &QPushButton::clicked, this, [this, tag](bool checked) { emit tagToggled(tag, checked); });
        m_row->addWidget(chip);
    }
    m_row->addStretch(1);
}

QList<QPushButton*> CaptureFilterBar::chips() const
{
    QList<QPushButton*> out;
    for (int i = 0; i < m_row->count(); ++i) {
        if (auto* chip = qobject_cast<QPushButton*>(m_row->itemAt(i)->widget()))
            out.append(chip);
    }
    return out;
}

QPushButton* CaptureFilterBar::chip(const QString& text) const
{
    for (QPushButton* chip : chips()) {
        if (chip->text() == text)
            return chip;
    }
    return nullptr;
}
