/*
 * Builds the view that explains how to let the app keep running in the background, and opens it as
 * a sheet. The topic picks only the title and the introduction; the settings buttons and the maker
 * tiles are the same for both topics. The constructor lays out the fixed parts once, while
 * rebuildTiles() throws away and remakes the tiles from m_maker, both at construction and after
 * setMaker(). What the user opened or closed lives in m_expanded, outside the tiles, so it
 * survives a rebuild. The two public functions pass their topic to showGuide(), whose task ends
 * with the sheet.
 */
#include "reminder_guide_sheet.h"

#include "app_sheet.h"
#include "services/brand_guide.h"
#include "services/platform/system_service.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Any topic other than reminders gets the widget wording, here and in introFor(), so a new Topic
// value would need its own branch in both.
QString titleFor(ReminderGuideView::Topic topic)
{
    return topic == ReminderGuideView::Topic::reminders ? QStringLiteral("结束提醒不响？")
                                                        : QStringLiteral("小部件过了零点不更新？");
}

QString introFor(ReminderGuideView::Topic topic)
{
    return topic == ReminderGuideView::Topic::reminders
               ? QStringLiteral(
                     "计时按开始 / 结束的时刻推算，提醒交给系统闹钟，应用退到后台也不丢时间。但部分手机会把「划掉"
                     "应用」当成强行停止，连闹钟一起拦掉——按下面的路径放行一次就好。")
               : QStringLiteral(
                     "倒数日、生命值、今日待办这些小部件，要靠系统在零点把Plindo叫起来重画。不少手机默认不让，天"
                     "数就停在你上次打开Plindo的那天——按下面的路径放行一次就好。");
}

QCoro::Task<> showGuide(QWidget* context, ReminderGuideView::Topic topic)
{
    // Named: g++ 12 destroys a temporary lambda inside a co_await expression twice.
    const AppSheet::Builder build = [topic](AppSheet&) { return new ReminderGuideView(topic); };
    // The builder is kept in this coroutine's frame, so it stays alive while the sheet is awaited.
    // It holds the topic by value and makes the view without a parent.
    co_await showAppEditorSheet(context, build);
}

} // namespace

ReminderGuideView::ReminderGuideView(Topic topic, QWidget* parent) : QWidget(parent)
{
    const AppThemeData& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    auto* title = new QLabel(titleFor(topic), this);
    title->setObjectName(QStringLiteral("guideTitle"));
    QFont titleFont = theme.text.titleLarge.font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* intro = new QLabel(introFor(topic), this);
    intro->setObjectName(QStringLiteral("guideIntro"));
    intro->setWordWrap(true);
    intro->setFont(theme.text.bodySmall.font());
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(title);
    column->addWidget(intro);

    auto* buttons = new QHBoxLayout;
    auto* appDetails = new QPushButton(QStringLiteral("打开本应用设置页"), this);
    auto* battery = new QPushButton(QStringLiteral("电池优化名单"), this);
    // The answers do not matter here: on the desktop there is no such page to open.
    connect(appDetails, &QPushButton::clicked, this, [] { SystemService::openAppDetails(); });
    connect(battery, &QPushButton::clicked, this, [] { SystemService::openBatterySettings(); });
    // Equal stretch factors let the two buttons share the row's width evenly.
    buttons->addWidget(appDetails, 1);
    buttons->addWidget(battery, 1);
    column->addLayout(buttons);

    // The tiles get a container of their own, so that rebuildTiles() can empty its layout
    // completely without touching the title, introduction or buttons in the outer column.
    m_tiles = new QWidget(this);
    auto* tiles = new QVBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    column->addWidget(m_tiles);
    // Takes up spare height below the tiles, so they stay together at the top in a tall sheet.
    column->addStretch(1);

    m_maker = SystemService::manufacturer();
    // Must come last: rebuildTiles() uses m_tiles with its layout, and takes both the order and
    // the badge from m_maker.
    rebuildTiles();
}

void ReminderGuideView::setMaker(const QString& maker)
{
    // Lowered here so that callers may pass the name in any case; "Xiaomi" is stored, and returned
    // by maker(), as "xiaomi".
    m_maker = maker.toLower();
    rebuildTiles();
}

void ReminderGuideView::rebuildTiles()
{
    // The cast holds because the constructor gives m_tiles a QVBoxLayout and nothing here replaces
    // it.
    auto* layout = static_cast<QVBoxLayout*>(m_tiles->layout());
    // A layout item does not own its widget, so both are deleted. Deleting the tile also takes its
    // header, badge, steps and the header's connection with it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppThemeData& theme = currentTheme();
    const QList<BrandGuide> guides = orderGuidesFor(m_maker);
    for (qsizetype i = 0; i < guides.size(); ++i) {
        const BrandGuide& guide = guides.at(i);
        // The key is made from the name, not the position, so a choice follows its guide when
        // another maker changes the order. If the user closes the first tile and a new maker moves
        // it to third place, it stays closed, while an untouched guide that is now first starts
        // open.
        const QString key = QStringLiteral("guide-") + guide.displayName;
        // A tile the user opened or closed keeps that; the others follow "the first one is open".
        const bool open = m_expanded.value(key, i == 0);

        auto* tile = new QFrame(m_tiles);
        tile->setObjectName(key);
        tile->setFrameShape(QFrame::StyledPanel);
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(12, 8, 12, 8);

        auto* header = new QToolButton(tile);
        header->setObjectName(QStringLiteral("header"));
        header->setCheckable(true);
        // Set before toggled is connected below, so the default state is not recorded in
        // m_expanded as if the user had chosen it.
        header->setChecked(open);
        header->setToolButtonStyle(Qt::ToolButtonTextOnly);
        header->setAutoRaise(true);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        header->setText(guide.displayName);
        header->setFont(theme.text.titleSmall.font());
        auto* headerRow = new QHBoxLayout;
        headerRow->addWidget(header, 1);
        // The badge depends on the match and not on the position: the first tile carries none when
        // its guide does not match the maker.
        if (guide.matches(m_maker)) {
            auto* badge = new QLabel(QStringLiteral("你的手机"), tile);
            badge->setObjectName(QStringLiteral("badge"));
            badge->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px;")
                    .arg(theme.scheme.onPrimaryContainer.name(), theme.scheme.primaryContainer.name()));
            headerRow->addWidget(badge);
        }
        tileLayout->addLayout(headerRow);

        QStringList lines;
        // The index starts at 0 and the printed number at 1, so steps A and B become "1. A" and
        // "2. B" on separate lines.
        for (qsizetype step = 0; step < guide.steps.size(); ++step)
            lines << QStringLiteral("%1. %2").arg(step + 1).arg(guide.steps.at(step));
        auto* body = new QLabel(lines.join(u'\n'), tile);
        body->setObjectName(QStringLiteral("steps"));
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->setVisible(header->isChecked());
        tileLayout->addWidget(body);
        // The key is captured by value because the loop's variable is gone by the time of a click.
        // The body pointer stays valid as long as the header can emit, since both are children of
        // the same tile.
        connect(header, &QToolButton::toggled, this, [this, key, body](bool open) {
            m_expanded.insert(key, open);
            body->setVisible(open);
        });
        layout->addWidget(tile);
    }
}

QCoro::Task<> showReminderGuideSheet(QWidget* context)
{
    // Hands on the task of showGuide() without being a coroutine itself; the caller awaits that
    // task directly.
    return showGuide(context, ReminderGuideView::Topic::reminders);
}

QCoro::Task<> showWidgetGuideSheet(QWidget* context)
{
    return showGuide(context, ReminderGuideView::Topic::widgets);
}
