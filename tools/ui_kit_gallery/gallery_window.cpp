/*
 * Builds a window for judging themes by eye: a header with chips for page, pack and mode above a
 * stack of two scrollable pages. The general page collects sections made by the build functions,
 * and the second page is a CheckinPage. Chip clicks go to ThemeController, whose changed signal
 * makes refreshSwatches rebuild the colour samples. selectPack, selectDark and showCheckinPage
 * make the same switches from code and bring the chips into line. Dialogs, the sheet and the time
 * picker run as coroutines that check that the window still exists before they report a result.
 */
#include "gallery_window.h"

#include "checkin_page.h"
#include "checkins/rolling_number.h"
#include "kit/controls/app_card.h"
#include "kit/controls/marquee_text.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "theme/theme_controller.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The parent may be left out, because adding the label to a layout gives it one. Word wrap lets
// long samples break when the column is narrow.
QLabel* label(const QString& text, const char* role, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("textRole", QString::fromLatin1(role));
    l->setWordWrap(true);
    return l;
}

// Without a variant the property stays unset and the button keeps its default look. The "chip"
// variant does not make a button checkable; callers do that themselves.
QPushButton* button(const QString& text, const char* variant = nullptr)
{
    auto* b = new QPushButton(text);
    if (variant)
        b->setProperty("variant", QString::fromLatin1(variant));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The returned box has no parent until it is put into a layout, and it takes body in as a child.
QWidget* section(const QString& title, QWidget* body)
{
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(label(title, "titleMedium"));
    col->addWidget(body);
    return box;
}

// A filled rectangle of one scheme role with its name.
class Swatch final : public QWidget {
public:
    // Fill and ink are stored at construction and do not follow the theme, which is why
    // refreshSwatches replaces the swatches instead of repainting them.
    Swatch(QString name, QColor fill, QColor ink) : m_name(std::move(name)), m_fill(fill), m_ink(ink)
    {
        setMinimumSize(104, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline, unlike fill and ink, is read from the current theme at each paint.
        p.setPen(QPen(withAlpha(currentTheme().scheme.outlineVariant, 0.6), 1));
        p.setBrush(m_fill);
        // A pen one pixel wide is centred on the path, so half a pixel of inset keeps it inside
        // the widget. At 104 x 44 the outline runs from 0.5, 0.5 to 103.5, 43.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // drawText uses the pen and not the brush, so the pen changes from outline to ink here.
        p.setPen(m_ink);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.drawText(rect().adjusted(8, 4, -4, -4), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    }

private:
    QString m_name;
    QColor m_fill, m_ink;
};

} // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Plindo 主题画廊"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);
    root->setSpacing(12);
    // m_pages and m_checkin do not exist yet. The header can still be built, because its handler
    // reaches m_pages on a click and not during setup.
    root->addWidget(buildHeader());

    auto* scroll = new QScrollArea();
    // Lets the page follow the width of the viewport, so the two columns share the room there is.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 8, 96);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(20);
    grid->addWidget(buildCards(), 0, 0);
    grid->addWidget(buildButtons(), 0, 1);
    grid->addWidget(buildInputs(), 1, 0);
    grid->addWidget(buildFeedback(), 1, 1);
    grid->addWidget(buildAnimatedTexts(), 2, 0);
    grid->addWidget(buildSwatches(), 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Row 3 is empty and takes the spare height, so the sections above are not pulled apart.
    grid->setRowStretch(3, 1);
    scroll->setWidget(page);
    // The order of adding sets the indexes, 0 for the general page and 1 for check-ins. The ids of
    // the page chips and showCheckinPage rely on them.
    m_pages = new QStackedWidget();
    m_pages->addWidget(scroll);
    auto* checkinScroll = new QScrollArea();
    checkinScroll->setWidgetResizable(true);
    checkinScroll->setFrameShape(QFrame::NoFrame);
    checkinScroll->viewport()->setAutoFillBackground(false);
    m_checkin = new CheckinPage();
    checkinScroll->setWidget(m_checkin);
    m_pages->addWidget(checkinScroll);
    root->addWidget(m_pages, 1);

    // refreshSwatches needs m_swatches, which buildSwatches has set by now.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &GalleryWindow::refreshSwatches);
}

// Three chip groups for page, pack and mode. A QButtonGroup is exclusive by default, so checking
// one chip unchecks the one before it. The groups belong to the window and do not take part in the
// layout.
QWidget* GalleryWindow::buildHeader()
{
    auto* header = new QWidget();
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label(QStringLiteral("主题画廊"), "headlineSmall"));
    row->addSpacing(16);
    m_pageChips = new QButtonGroup(this);
    for (bool checkin : {false, true}) {
        auto* chip = button(checkin ? QStringLiteral("打卡控件") : QStringLiteral("通用控件"), "chip");
        chip->setCheckable(true);
        chip->setChecked(!checkin);
        // The id equals the page index in m_pages.
        m_pageChips->addButton(chip, checkin ? 1 : 0);
        row->addWidget(chip);
    }
    // idClicked comes from user clicks and not from setChecked, so showCheckinPage can check the
    // chip without calling itself again.
    connect(m_pageChips, &QButtonGroup::idClicked, this, [this](int id) { showCheckinPage(id == 1); });
    row->addSpacing(16);
    m_packs = new QButtonGroup(this);
    for (const ThemePack& pack : ThemePack::all()) {
        auto* chip = button(pack.name, "chip");
        chip->setCheckable(true);
        // The pack chips carry their id as a property, because pack ids are strings and button
        // group ids are integers.
        chip->setProperty("packId", pack.id);
        // Starts from the pack in use, so the header matches the theme the window opens with.
        chip->setChecked(pack.id == ThemeController::instance().themePackId());
        m_packs->addButton(chip);
        row->addWidget(chip);
    }
    connect(m_packs, &QButtonGroup::buttonClicked, this,
            [](QAbstractButton* b) { ThemeController::instance().setThemePackId(b->property("packId").toString()); });
    // Separates the mode chips from the others by pushing them to the right edge.
    row->addStretch(1);
    m_modes = new QButtonGroup(this);
    for (bool dark : {false, true}) {
        auto* chip = button(dark ? QStringLiteral("深色") : QStringLiteral("浅色"), "chip");
        chip->setCheckable(true);
        chip->setChecked(dark == ThemeController::instance().isDark());
        // Id 1 means dark; the handler below and selectDark rely on it.
        m_modes->addButton(chip, dark ? 1 : 0);
        row->addWidget(chip);
    }
    connect(m_modes, &QButtonGroup::idClicked, this, [](int id) { ThemeController::instance().setDark(id == 1); });
    return header;
}

QWidget* GalleryWindow::buildCards()
{
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* card = new AppCard();
    auto* col = new QVBoxLayout(card);
    col->setSpacing(6);
    col->addWidget(label(QStringLiteral("今天的三件要事"), "titleLarge"));
    col->addWidget(label(QStringLiteral("写完季度总结，给妈妈打个电话，晚上跑步五公里。"), "bodyMedium"));
    col->addWidget(label(QStringLiteral("截止 今天 18:00 · 重要且紧急"), "secondary"));
    // Both cards get stretch 1, so spare width is divided evenly between them.
    row->addWidget(card, 1);
    auto* second = new AppCard();
    auto* col2 = new QVBoxLayout(second);
    col2->setSpacing(4);
    col2->addWidget(label(QStringLiteral("专注时长"), "labelLarge"));
    col2->addWidget(label(QStringLiteral("3 小时 25 分"), "headlineMedium"));
    col2->addWidget(label(QStringLiteral("比上周多 12%"), "bodySmall"));
    row->addWidget(second, 1);
    return section(QStringLiteral("卡片与文字"), body);
}

QWidget* GalleryWindow::buildButtons()
{
    auto* body = new QWidget();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    // No variant is passed, which makes this the sample of the default style.
    grid->addWidget(button(QStringLiteral("保存")), 0, 0);
    grid->addWidget(button(QStringLiteral("稍后提醒"), "tonal"), 0, 1);
    grid->addWidget(button(QStringLiteral("导出备份"), "outlined"), 0, 2);
    grid->addWidget(button(QStringLiteral("了解更多"), "text"), 1, 0);
    grid->addWidget(button(QStringLiteral("删除"), "danger"), 1, 1);
    // A default button as well, so its disabled look can be compared with the enabled one at the
    // start of the grid.
    auto* disabled = button(QStringLiteral("已同步"));
    disabled->setEnabled(false);
    grid->addWidget(disabled, 1, 2);
    return section(QStringLiteral("按钮"), body);
}

QWidget* GalleryWindow::buildInputs()
{
    auto* body = new QWidget();
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* edit = new QLineEdit();
    edit->setPlaceholderText(QStringLiteral("添加待办，例如：明天下午三点开会"));
    col->addWidget(edit);
    // Holds real text, next to the field above that shows its placeholder.
    auto* filled = new QLineEdit(QStringLiteral("给绿萝浇水"));
    col->addWidget(filled);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    const QStringList tags{QStringLiteral("工作"), QStringLiteral("生活"), QStringLiteral("学习"),
                           QStringLiteral("健康")};
    // These chips are in no button group, so they toggle independently, unlike those in the
    // header. The second one starts checked to show both looks.
    for (int i = 0; i < tags.size(); ++i) {
        auto* chip = button(tags[i], "chip");
        chip->setCheckable(true);
        chip->setChecked(i == 1);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    col->addLayout(chips);
    auto* check = new QCheckBox(QStringLiteral("每天早上八点提醒我"));
    check->setChecked(true);
    col->addWidget(check);
    return section(QStringLiteral("输入与标签"), body);
}

// Gives each kind of message a button. The bars in the first row are shown straight from lambdas;
// the second row goes through member functions, three of which wait for an answer.
QWidget* GalleryWindow::buildFeedback()
{
    auto* body = new QWidget();
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    auto* success = button(QStringLiteral("成功提示"), "tonal");
    connect(success, &QPushButton::clicked, this, [this] { showSuccessBar(this, QStringLiteral("已保存到今天")); });
    auto* info = button(QStringLiteral("信息提示"), "tonal");
    // The initialisers must keep the order in which the struct declares its fields. Both actions
    // have empty handlers, so running them changes nothing here.
    connect(info, &QPushButton::clicked, this, [this] {
        showInfoBar(this, QStringLiteral("发现新版本 1.2.0"),
                    {.actionLabel = QStringLiteral("更新"),
                     .onAction = [] {},
                     .secondaryActionLabel = QStringLiteral("详情"),
                     .onSecondaryAction = [] {}});
    });
    auto* warning = button(QStringLiteral("警告提示"), "tonal");
    connect(warning, &QPushButton::clicked, this,
            [this] { showWarningBar(this, QStringLiteral("系统时间与服务器相差超过 10 分钟")); });
    auto* error = button(QStringLiteral("错误提示"), "tonal");
    // make_exception_ptr wraps a sample error without a throw, so the bar gets a real exception to
    // work with. The last argument is an empty handler.
    connect(error, &QPushButton::clicked, this, [this] {
        showErrorBar(this, QStringLiteral("同步没有成功"), std::make_exception_ptr(std::runtime_error("x")), [] {});
    });
    auto* undo = button(QStringLiteral("删除后撤销"), "outlined");
    connect(undo, &QPushButton::clicked, this, &GalleryWindow::showUndoBar);
    auto* dialog = button(QStringLiteral("危险确认"), "outlined");
    connect(dialog, &QPushButton::clicked, this, &GalleryWindow::openDialog);
    auto* sheet = button(QStringLiteral("编辑面板"), "outlined");
    connect(sheet, &QPushButton::clicked, this, &GalleryWindow::openSheet);
    auto* picker = button(QStringLiteral("选择时间"), "outlined");
    connect(picker, &QPushButton::clicked, this, &GalleryWindow::openTimePicker);
    grid->addWidget(success, 0, 0);
    grid->addWidget(info, 0, 1);
    grid->addWidget(warning, 0, 2);
    grid->addWidget(error, 0, 3);
    grid->addWidget(undo, 1, 0);
    grid->addWidget(dialog, 1, 1);
    grid->addWidget(sheet, 1, 2);
    grid->addWidget(picker, 1, 3);
    return section(QStringLiteral("反馈、对话框与面板"), body);
}

// Here the card itself is the section body, so its layout holds the samples directly.
QWidget* GalleryWindow::buildAnimatedTexts()
{
    auto* body = new AppCard();
    auto* col = new QVBoxLayout(body);
    col->setSpacing(8);
    col->addWidget(label(QStringLiteral("滚动文字"), "labelLarge"));
    // A long quote and a short caption, to compare how moving text behaves with different lengths.
    auto* quote = new MarqueeText(
        QStringLiteral("生活不是等待风暴过去，而是学会在雨中翩翩起舞。把今天过好，就是对明天最好的准备。"));
    quote->setSpeed(26);
    quote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    col->addWidget(quote);
    auto* caption = new MarqueeText(QStringLiteral("专注中：整理房间"));
    caption->setSpeed(24);
    col->addWidget(caption);
    auto* row = new QHBoxLayout();
    row->addWidget(label(QStringLiteral("已坚持"), "bodyLarge"));
    m_days = new RollingNumber(27);
    // Starts from the widget's own font, so the family stays and just size and weight change.
    QFont big = m_days->font();
    big.setPixelSize(28);
    big.setWeight(QFont::Bold);
    m_days->setTextFont(big);
    row->addWidget(m_days);
    row->addWidget(label(QStringLiteral("天"), "bodyLarge"));
    row->addStretch(1);
    auto* minus = button(QStringLiteral("−1"), "text");
    auto* plus = button(QStringLiteral("+1"), "text");
    // Steps from the number's current value, so repeated clicks add up. No lower limit is set
    // here.
    connect(minus, &QPushButton::clicked, this, [this] { m_days->setValue(m_days->value() - 1); });
    connect(plus, &QPushButton::clicked, this, [this] { m_days->setValue(m_days->value() + 1); });
    row->addWidget(minus);
    row->addWidget(plus);
    col->addLayout(row);
    return section(QStringLiteral("动画文字"), body);
}

// Creates the container and its layout once; refreshSwatches then fills it now and again after
// each theme change.
QWidget* GalleryWindow::buildSwatches()
{
    m_swatches = new QWidget();
    // Giving the layout its widget installs and hands over ownership, so the pointer need not be
    // kept.
    new QGridLayout(m_swatches);
    refreshSwatches();
    return section(QStringLiteral("配色角色"), m_swatches);
}

void GalleryWindow::refreshSwatches()
{
    // The cast holds because buildSwatches installs a QGridLayout, so keep the two in step. The
    // function must not run before m_swatches is set.
    auto* grid = static_cast<QGridLayout*>(m_swatches->layout());
    // takeAt gives the item to the caller, and a layout item does not own its widget, so both are
    // deleted. The widget goes first, since it is reached through the item. Deleting at once
    // leaves no old swatch beside the new ones.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const ColorScheme& s = currentTheme().scheme;
    const AppSemanticColors sem = AppSemanticColors::of(currentTheme());
    // Name, fill and ink for each swatch, the ink being the colour meant to be read on that fill.
    // Surface variants share onSurface, except the highest container, which uses onSurfaceVariant.
    // The success, warning and info samples use the container colours.
    const QList<std::tuple<QString, QColor, QColor>> roles{
        {QStringLiteral("primary"), s.primary, s.onPrimary},
        {QStringLiteral("primaryContainer"), s.primaryContainer, s.onPrimaryContainer},
        {QStringLiteral("secondary"), s.secondary, s.onSecondary},
        {QStringLiteral("secondaryContainer"), s.secondaryContainer, s.onSecondaryContainer},
        {QStringLiteral("tertiary"), s.tertiary, s.onTertiary},
        {QStringLiteral("tertiaryContainer"), s.tertiaryContainer, s.onTertiaryContainer},
        {QStringLiteral("error"), s.error, s.onError},
        {QStringLiteral("errorContainer"), s.errorContainer, s.onErrorContainer},
        {QStringLiteral("surface"), s.surface, s.onSurface},
        {QStringLiteral("containerLow"), s.surfaceContainerLow, s.onSurface},
        {QStringLiteral("containerHigh"), s.surfaceContainerHigh, s.onSurface},
        {QStringLiteral("containerHighest"), s.surfaceContainerHighest, s.onSurfaceVariant},
        {QStringLiteral("success"), sem.successContainer, sem.onSuccessContainer},
        {QStringLiteral("warning"), sem.warningContainer, sem.onWarningContainer},
        {QStringLiteral("info"), sem.infoContainer, sem.onInfoContainer},
        {QStringLiteral("inverse"), s.inverseSurface, s.onInverseSurface},
    };
    // Four to a row, so the 16 roles fill a 4 x 4 grid; index 9 lands in row 2, column 1.
    for (int i = 0; i < roles.size(); ++i) {
        const auto& [name, fill, ink] = roles[i];
        grid->addWidget(new Swatch(name, fill, ink), i / 4, i % 4);
    }
}

// Compares the chips with the id the controller reports after the change and not with the
// argument, so they show the pack really in use. setChecked does not raise buttonClicked, so this
// does not set the pack a second time.
void GalleryWindow::selectPack(const QString& id)
{
    ThemeController::instance().setThemePackId(id);
    for (QAbstractButton* b : m_packs->buttons())
        b->setChecked(b->property("packId").toString() == ThemeController::instance().themePackId());
}

void GalleryWindow::selectDark(bool dark)
{
    ThemeController::instance().setDark(dark);
    // Checking one chip is enough, as the exclusive group unchecks the other.
    m_modes->button(dark ? 1 : 0)->setChecked(true);
}

void GalleryWindow::openDialog()
{
    // The lambda captures nothing and takes the window as a parameter, because the coroutine frame
    // keeps parameters while captures would vanish with the temporary lambda. The QPointer turns
    // null if the window is destroyed during the wait.
    [](QPointer<GalleryWindow> self) -> QCoro::Task<> {
        const bool yes = co_await showDangerConfirmDialog(
            self, QStringLiteral("删除后可以在回收站找回，30 天后自动清除。"), QStringLiteral("删除“周末大扫除”？"));
        // Checked after the wait, since the window may have closed while the dialog was open.
        if (self)
            showInfoBar(self, yes ? QStringLiteral("已删除") : QStringLiteral("已取消"));
    }(this);
}

void GalleryWindow::openTimePicker()
{
    [](QPointer<GalleryWindow> self) -> QCoro::Task<> {
        // The picker starts at 07:05; the format below pads both parts, so that time would be
        // shown as 07:05 and not 7:5.
        const std::optional<QTime> t = co_await showWheelTimePicker(self, QTime(7, 5), QStringLiteral("提醒时间"));
        // An empty result shows no bar, unlike openDialog, which reports a cancel as well.
        if (self && t)
            showSuccessBar(self, QStringLiteral("提醒时间设为 ") + t->toString(QStringLiteral("HH:mm")));
    }(this);
}

// Passes a builder to the sheet, which receives the finished content, and waits for the result.
// Saving closes the sheet with the title, and the note is not part of the result.
void GalleryWindow::openSheet()
{
    [](QPointer<GalleryWindow> self) -> QCoro::Task<> {
        const auto result = co_await showAppEditorSheet(self, [](AppSheet& sheet) {
            // Made without a parent and returned, so the sheet takes it from here.
            auto* content = new QWidget();
            auto* col = new QVBoxLayout(content);
            col->setContentsMargins(24, 24, 24, 24);
            col->setSpacing(12);
            col->addWidget(label(QStringLiteral("编辑待办"), "titleLarge"));
            auto* title = new QLineEdit(QStringLiteral("准备周一的项目汇报"));
            col->addWidget(title);
            auto* note = new QTextEdit();
            note->setPlaceholderText(QStringLiteral("备注"));
            note->setPlainText(QStringLiteral("整理数据，做十页以内的幻灯片。"));
            note->setFixedHeight(96);
            col->addWidget(note);
            auto* row = new QHBoxLayout();
            row->addStretch(1);
            auto* cancel = button(QStringLiteral("取消"), "text");
            auto* save = button(QStringLiteral("保存"));
            row->addWidget(cancel);
            row->addWidget(save);
            col->addLayout(row);
            QObject::connect(cancel, &QPushButton::clicked, &sheet, &ModalOverlay::dismiss);
            // The text is read at the time of the click. With the sheet as context, the connection
            // ends with it, so the captured reference is not used afterwards.
            QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet, title] { sheet.closeWith(title->text()); });
            return content;
        });
        // Tests whether there is a result, not its text, so saving an empty title still shows the
        // bar.
        if (self && result)
            showSuccessBar(self, QStringLiteral("已保存：") + result->toString());
    }(this);
}

void GalleryWindow::showCheckinPage(bool shown)
{
    m_pages->setCurrentIndex(shown ? 1 : 0);
    // Needed when the call comes from code; after a chip click the chip is already checked and
    // this changes nothing.
    m_pageChips->button(shown ? 1 : 0)->setChecked(true);
}

// Nothing is deleted in the gallery, so the undo callback just shows a success bar.
void GalleryWindow::showUndoBar()
{
    showDeleteUndoSnackBar(this, QStringLiteral("已删除“周末大扫除”"),
                           [this] { showSuccessBar(this, QStringLiteral("已恢复")); });
}
