/*
 * Builds a page of sample controls on a SkinBackground, or that background alone. buildShowcase
 * puts a title and a grid of five cards on the page; the card builders start from card(), which
 * hands back a frame and the column their samples are appended to. Theme colours and fonts are
 * read through currentTheme() while the page is being built, and nothing here listens for theme
 * changes, so the wanted theme has to be active before the call. The widgets hang under the
 * returned page through Qt parents, and the caller owns that page.
 */
#include "showcase.h"

#include "items/quadrant_tag.h"
#include "kit/controls/app_card.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/brand_mark.h"
#include "kit/controls/done_check.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/section_header.h"
#include "kit/icons/app_icons.h"
#include "kit/paint/skin_background.h"
#include "kit/paint/skin_progress_bar.h"
#include "shell/settings_nav_button.h"
#include "theme/theme_controller.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The font is taken from the theme in use at the time of the call and set once.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("secondary"));
    label->setFont(currentTheme().text.bodySmall.font());
    return label;
}

// Returns the frame and, through body, its column, which already holds the header, so callers
// append below it. body is written without a check and must not be null. The column belongs to the
// card and must not be deleted by the caller.
AppCard* card(const QString& title, QWidget* parent, QVBoxLayout** body)
{
    auto* c = new AppCard(parent);
    // Polished at the default 100 x 30, a card's deep shadow margins make an empty frame rect and QFrame
    // drops them; a real size first keeps them.
    c->resize(400, 300);
    auto* column = new QVBoxLayout(c);
    column->setSpacing(6);
    column->addWidget(new SectionHeader(title, c));
    *body = column;
    return c;
}

QWidget* progressCard(QWidget* parent)
{
    QVBoxLayout* body = nullptr;
    AppCard* c = card(QStringLiteral("今日进度"), parent, &body);
    // int() cuts off the fraction after the multiplication. These values print 0, 6, 44, 50 and
    // 100, but 0.29 would print 28, because its product lands just below 29.
    for (double v : {0.0, 0.06, 0.44, 0.5, 1.0}) {
        body->addWidget(caption(QStringLiteral("完成 %1%").arg(int(v * 100)), c));
        body->addWidget(new SkinProgressBar(v, c));
    }
    body->addWidget(caption(QStringLiteral("打卡汇总（plain，高 8）"), c));
    // The caption above states the height, so change it together with setBarHeight.
    auto* plain = new SkinProgressBar(0.62, c);
    plain->setPlain(true);
    plain->setBarHeight(8);
    body->addWidget(plain);
    body->addWidget(caption(QStringLiteral("指定颜色"), c));
    auto* red = new SkinProgressBar(0.35, c);
    red->setColor(currentTheme().scheme.error);
    body->addWidget(red);
    body->addStretch(1);
    return c;
}

QWidget* headerCard(QWidget* parent)
{
    QVBoxLayout* body = nullptr;
    AppCard* c = card(QStringLiteral("分区标题"), parent, &body);
    auto* overdue = new SectionHeader(QStringLiteral("已逾期"), c);
    overdue->setColor(currentTheme().scheme.error);
    body->addWidget(overdue);
    auto* longTitle = new SectionHeader(QStringLiteral("今天要完成的例行事项与愿望计划里的每一个小步骤"), c);
    // A long title in a narrow width shows how the header handles a shortage of room.
    longTitle->setMaximumWidth(240);
    body->addWidget(longTitle);
    auto* bare = new SectionHeader(QStringLiteral("不带装饰的标题"), c);
    bare->setShowOrnament(false);
    body->addWidget(bare);
    // One header and bar per page flavour, to compare the accents.
    const std::pair<PageFlavor, QString> flavors[] = {{PageFlavor::capture, QStringLiteral("收集")},
                                                      {PageFlavor::schedule, QStringLiteral("日程")},
                                                      {PageFlavor::today, QStringLiteral("今天")},
                                                      {PageFlavor::moments, QStringLiteral("时光")},
                                                      {PageFlavor::checkin, QStringLiteral("打卡")}};
    for (const auto& [flavor, name] : flavors) {
        // The header and bar get the scope as their parent instead of the card, which puts them
        // inside the flavour they are meant to show.
        auto* scope = new PageFlavorScope(flavor, c);
        auto* row = new QHBoxLayout(scope);
        // Without this the layout's default margins would indent these rows against the headers
        // above.
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new SectionHeader(name, scope));
        auto* bar = new SkinProgressBar(0.7, scope);
        row->addWidget(bar, 1);
        body->addWidget(scope);
    }
    body->addStretch(1);
    return c;
}

QWidget* brandCard(QWidget* parent)
{
    QVBoxLayout* body = nullptr;
    AppCard* c = card(QStringLiteral("品牌标志"), parent, &body);
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    // Bottom alignment stands the four sizes on one line, which makes them easier to compare.
    for (double size : {26.0, 34.0, 48.0, 72.0})
        row->addWidget(new BrandMark(size, c), 0, Qt::AlignBottom);
    row->addStretch(1);
    body->addLayout(row);
    body->addSpacing(10);
    auto* steps = new QHBoxLayout();
    steps->setSpacing(14);
    // A pair holds the progress and the done progress of one mark. The last two share progress 1.0
    // and differ in the second value, 0 against 0.5. The caption below lists the frames in this
    // order, so keep the two in step.
    const std::pair<std::optional<double>, double> frames[] = {{0.0, 1}, {0.5, 1}, {0.9, 1}, {1.0, 0}, {1.0, 0.5}};
    for (const auto& [progress, done] : frames) {
        auto* mark = new BrandMark(56, c);
        mark->setProgress(progress);
        mark->setDoneProgress(done);
        steps->addWidget(mark);
    }
    steps->addStretch(1);
    body->addLayout(steps);
    body->addWidget(caption(QStringLiteral("沙漏 0 / 0.5 / 0.9 / 1（勾 0）/ 1（勾 0.5）"), c));
    auto* doneRow = new QHBoxLayout();
    doneRow->addWidget(new BrandDoneMark(34, c));
    doneRow->addWidget(caption(QStringLiteral("全部完成"), c));
    doneRow->addStretch(1);
    body->addLayout(doneRow);
    body->addStretch(1);
    return c;
}

QWidget* tagCard(QWidget* parent)
{
    QVBoxLayout* body = nullptr;
    AppCard* c = card(QStringLiteral("标签与完成"), parent, &body);
    // A reference is enough: s is read while this function runs and no lambda captures it.
    const ColorScheme& s = currentTheme().scheme;
    auto* tags = new QHBoxLayout();
    tags->setSpacing(6);
    tags->addWidget(new AppTag(QStringLiteral("默认"), c));
    auto* tinted = new AppTag(QStringLiteral("着色"), c);
    tinted->setColor(s.tertiary);
    tags->addWidget(tinted);
    auto* outlined = new AppTag(QStringLiteral("描边"), c);
    outlined->setColor(s.primary);
    outlined->setOutlined(true);
    tags->addWidget(outlined);
    auto* icons = new AppTag(QStringLiteral("设置"), c);
    icons->setIcon(AppIcons::settingsOutlined());
    icons->setTrailingIcon(AppIcons::inbox());
    tags->addWidget(icons);
    tags->addStretch(1);
    body->addLayout(tags);
    auto* quadrants = new QHBoxLayout();
    quadrants->setSpacing(6);
    for (Quadrant q : {Quadrant::importantUrgent, Quadrant::importantNotUrgent, Quadrant::notImportantUrgent,
                       Quadrant::notImportantNotUrgent, Quadrant::unsorted})
        quadrants->addWidget(new QuadrantTag(q, c));
    quadrants->addStretch(1);
    body->addLayout(quadrants);
    auto* checks = new QHBoxLayout();
    for (bool done : {false, true}) {
        auto* check = new DoneCheck(done, c);
        // The handler flips the state itself, which makes the sample live. With check as the
        // context, the connection ends with the control, so the captured pointer is not used after
        // it is gone. The caption beside it names the starting state.
        QObject::connect(check, &DoneCheck::tapped, check, [check] { check->setDone(!check->isDone()); });
        checks->addWidget(check);
        checks->addWidget(caption(done ? QStringLiteral("已完成") : QStringLiteral("未完成"), c));
    }
    // The stretch comes before the settings sample and so pushes that caption and button to the
    // right edge.
    checks->addStretch(1);
    auto* settings = new SettingsNavButton(c);
    checks->addWidget(caption(QStringLiteral("设置按钮（窄窗口才显示）"), c));
    checks->addWidget(settings);
    body->addLayout(checks);
    body->addStretch(1);
    return c;
}

QWidget* emptyCard(QWidget* parent)
{
    QVBoxLayout* body = nullptr;
    AppCard* c = card(QStringLiteral("空状态"), parent, &body);
    auto* row = new QHBoxLayout();
    EmptyStateContent full;
    // This sample sets brandProgress and no icon; the compact one below does the opposite.
    full.brandProgress = 0.5;
    full.title = QStringLiteral("今天的事都安排好了");
    full.subtitle = QStringLiteral("沙漏走了一半，休息一下吧");
    full.actionLabel = QStringLiteral("添加待办");
    // The handler is set but empty, so running the action changes nothing in the gallery.
    full.onAction = [] {};
    row->addWidget(new EmptyState(full, c), 1);
    EmptyStateContent compact;
    compact.icon = AppIcons::inbox();
    compact.title = QStringLiteral("这天没有安排");
    compact.subtitle = QStringLiteral("点一下添加");
    compact.compact = true;
    row->addWidget(new EmptyState(compact, c), 1);
    body->addLayout(row);
    return c;
}

} // namespace

QWidget* buildShowcase(PageFlavor flavor)
{
    // Created without a parent, so the caller has to take ownership.
    auto* page = new SkinBackground(flavor);
    auto* content = new QWidget(page);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(14);
    auto* titleRow = new QHBoxLayout();
    // The parentheses are needed: + binds tighter than ?:, so without them the pack name would
    // become part of the condition.
    auto* title = new QLabel(ThemePack::byId(ThemeController::instance().themePackId()).name +
                                 (currentTheme().isDark() ? QStringLiteral(" · 深色") : QStringLiteral(" · 浅色")),
                             content);
    title->setFont(currentTheme().text.headlineSmall.font());
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    auto* grid = new QGridLayout();
    grid->setSpacing(14);
    grid->addWidget(progressCard(content), 0, 0);
    grid->addWidget(headerCard(content), 0, 1);
    grid->addWidget(brandCard(content), 1, 0);
    grid->addWidget(tagCard(content), 1, 1);
    // Row 2, column 0, one row high and two columns wide, so this card spans the grid.
    grid->addWidget(emptyCard(content), 2, 0, 1, 2);
    // Equal stretch factors share spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Takes up spare height, so the grid stays at the top of a tall window.
    column->addStretch(1);
    page->setChild(content);
    return page;
}

QWidget* buildBackgroundOnly(PageFlavor flavor)
{
    // Has no parent either; ownership passes to the caller.
    return new SkinBackground(flavor);
}
