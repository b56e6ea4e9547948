/*
 * Builds the contents of two choice sheets, which report a tap by emitting chosen with a string
 * and leave the closing to whoever listens. The template chooser makes one row per preset plus a
 * custom one, and each row carries its id in its object name, from which the emitted string is
 * recovered. Label fonts and the divider colour are read from the theme once, while building;
 * badges and row highlights read it at every paint.
 */
#include "checkin_create_sheets.h"

#include "checkin_create_choice_tile.h"
#include "config/checkin_templates.h"
#include "kit/icons/item_icons.h"
#include "theme/theme_controller.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* sheetTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = currentTheme().text.titleLarge.font();
    font.setWeight(QFont::Bold);
    title->setFont(font);
    return title;
}

QLabel* sheetIntro(const QString& text, QWidget* parent)
{
    auto* intro = new QLabel(text, parent);
    intro->setObjectName(QStringLiteral("sheetIntro"));
    intro->setWordWrap(true);
    intro->setProperty("textRole", QStringLiteral("secondary"));
    QFont font = currentTheme().text.bodySmall.font();
    // Replaces the theme's size, so the intro is 13 px whatever bodySmall says, while family and
    // weight still come from the theme.
    font.setPixelSize(13);
    intro->setFont(font);
    return intro;
}

// The leading mark of a template row: the emoji on a circle of the template's colour, or the edit icon.
class TemplateBadge final : public QWidget {
public:
    // An empty emoji selects the edit icon, and the colour is then not used at all.
    TemplateBadge(QString emoji, QColor color, QWidget* parent)
        : QWidget(parent), m_emoji(std::move(emoji)), m_color(color)
    {
        setFixedSize(40, 40);
        // A click on the badge has to reach the row behind it, which is the actual button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppThemeData& theme = currentTheme();
        if (m_emoji.isEmpty()) {
            // 24 px centred in the 40 px badge leaves 8 px on each side.
            ItemIcons::paint(p, ItemIcon::edit, QRectF(8, 8, 24, 24), theme.scheme.primary);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.18));
        p.drawEllipse(QRectF(rect()));
        QFont font = theme.text.bodyLarge.font();
        font.setPixelSize(20);
        p.setFont(font);
        p.setPen(theme.scheme.onSurface);
        p.drawText(rect(), Qt::AlignCenter, m_emoji);
    }

private:
    QString m_emoji;
    QColor m_color;
};

// One line of the template list: a badge beside a bold label and a wrapped description, the whole
// line being a single button. The object name is "template:" plus the id; the chooser strips that
// prefix again, so it must be the same in both places.
class TemplateRow final : public QAbstractButton {
public:
    TemplateRow(const QString& id, QWidget* badge, const QString& label, const QString& description, QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("template:") + id);
        setAccessibleName(label);
        // paintEvent() does not draw this text; the visible label is the QLabel below.
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(14);
        // The badge arrives without a parent and belongs to the row from here on.
        badge->setParent(this);
        row->addWidget(badge, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(label, this);
        QFont strong = currentTheme().text.bodyLarge.font();
        strong.setWeight(QFont::Bold);
        title->setFont(strong);
        auto* detail = new QLabel(description, this);
        detail->setWordWrap(true);
        detail->setProperty("textRole", QStringLiteral("secondary"));
        // Pixel sizes are whole numbers: 12.5 rounds up.
        QFont small = currentTheme().text.bodySmall.font();
        small.setPixelSize(13);
        detail->setFont(small);
        // As with the badge, presses on the words must fall through to the row.
        for (QLabel* text : {title, detail}) {
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(text);
        }
        row->addLayout(texts, 1);
    }

    // Keeps a row at least 56 px high, while a description that needs more room makes it taller.
    QSize sizeHint() const override { return {280, std::max(56, layout()->sizeHint().height())}; }
    QSize minimumSizeHint() const override { return {120, std::max(56, layout()->minimumSize().height())}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // At rest the row paints nothing of its own, so the sheet's surface shows through; only
        // hover and press add a tint.
        if (!isDown() && !underMouse())
            return;
        const AppThemeData& theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(theme.scheme.onSurface, isDown() ? 0.1 : 0.05));
        const double r = AppShapes::of(theme).sm;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

} // namespace

CheckinCreateChooser::CheckinCreateChooser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinCreateChooser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);
    column->addWidget(sheetTitle(QStringLiteral("新建什么？"), this));
    column->addWidget(sheetIntro(QStringLiteral("可以自己坚持，也可以和朋友一起。"), this));
    column->addSpacing(4);
    m_personal = new CheckinCreateChoiceTile(SharedIcon::person, QStringLiteral("个人目标"),
                                             QStringLiteral("适合自己养成的习惯"), this);
    m_circle = new CheckinCreateChoiceTile(SharedIcon::people, QStringLiteral("结伴打卡"),
                                           QStringLiteral("和朋友为同一件事打卡、互相鼓励"), this);
    column->addWidget(m_personal);
    column->addWidget(m_circle);
    // The flow that opens this sheet compares the result with "personal" and takes anything else
    // as a circle, so the two strings must stay in step with it.
    connect(m_personal, &QAbstractButton::clicked, this, [this] { emit chosen(QStringLiteral("personal")); });
    connect(m_circle, &QAbstractButton::clicked, this, [this] { emit chosen(QStringLiteral("circle")); });
}

CheckinTemplateChooser::CheckinTemplateChooser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinTemplateChooser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(6);
    column->addWidget(sheetTitle(QStringLiteral("发起结伴打卡"), this));
    column->addWidget(sheetIntro(QStringLiteral("选个模板一键带上推荐设置，创建后仍可改。"), this));
    column->addSpacing(6);
    for (const CheckinTemplate& preset : kCheckinTemplates) {
        // fromRgba() reads the alpha byte of the stored value too, which the plain QRgb
        // constructor would ignore. The badge has no parent yet because its row adopts it.
        auto* badge = new TemplateBadge(preset.emoji, QColor::fromRgba(preset.color), nullptr);
        m_rows.append(new TemplateRow(preset.id, badge, preset.label, preset.description, this));
    }
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // HexArgb writes the colour as #AARRGGBB, so a translucent outline keeps its alpha in the
    // style sheet.
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                               .arg(currentTheme().scheme.outlineVariant.name(QColor::HexArgb)));
    // The empty emoji gives this row the edit icon instead of a coloured circle.
    auto* custom = new TemplateRow(QStringLiteral("custom"), new TemplateBadge({}, {}, nullptr),
                                   QStringLiteral("自定义"), QStringLiteral("自己起名、设频率与时间窗"), this);
    m_rows.append(custom);
    // Rows enter the layout in a second pass, so the divider can go in just before the custom row,
    // which is the last in the list.
    for (QAbstractButton* row : std::as_const(m_rows)) {
        if (row == custom)
            column->addWidget(divider);
        column->addWidget(row);
        // Dropping the nine characters of the prefix turns "template:custom" into "custom". The
        // lambda copies the result, so a click does not depend on the object name any more.
        const QString choice = row->objectName().mid(QStringLiteral("template:").size());
        connect(row, &QAbstractButton::clicked, this, [this, choice] { emit chosen(choice); });
    }
}
