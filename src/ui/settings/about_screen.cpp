/*
 * Builds the about page once, from top to bottom, in the constructor. The helpers make labels,
 * dividers, the icon and link buttons with fonts and colors taken from the current theme, and the
 * constructor adds them to the page's column. Every label made by label() also stores its plain
 * text as its accessible name, which texts() later collects. The buttons open the feedback sheet
 * and the legal readers.
 */
#include "about_screen.h"

#include "config/app_publisher.h"
#include "config/app_version.h"
#include "kit/icons/settings_icons.h"
#include "legal_document_screen.h"
#include "settings/feedback_sheet.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Drops the part from the first plus sign on: \"1.2.3+45\" would give \"1.2.3\", and a text
// without a plus sign stays whole.
QString version()
{
    return QString::fromLatin1(kAppVersionText).section(u'+', 0, 0);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, double lineHeight = 0)
{
    // A line height only takes in rich text; the story paragraphs are plain words, escaped.
    auto* l = new QLabel(parent);
    // Converts a multiple of the font size into a percentage of the line spacing: 1.7 / 1.4 * 100
    // is 121.4, so the style gets 121%. Zero, the default, takes the plain branch.
    if (lineHeight > 0) {
        l->setTextFormat(Qt::RichText);
        // Qt takes the percentage of the font's own line spacing (about 1.4 times the size for CJK fonts).
        l->setText(QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
                       .arg(int(std::lround(lineHeight / 1.4 * 100)))
                       .arg(text.toHtmlEscaped()));
    } else {
        l->setText(text);
    }
    l->setWordWrap(true);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColor(color)));
    // For rich text, text() would return the markup, so the plain words are kept here for texts()
    // to read.
    l->setAccessibleName(text);
    return l;
}

// Starts from the theme's body font to keep its family and replaces size and weight. Pixel sizes
// are whole numbers, so 12.5 is rounded to 13.
QFont pixelFont(double px, int weight = 400)
{
    QFont font = currentTheme().text.bodyMedium.font();
    font.setPixelSize(int(std::lround(px)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFrame* divider(QWidget* parent)
{
    // The line is the frame's own background: its height is fixed at 1 px and the layout sets the
    // width.
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;")
                            .arg(styleSheetColor(withAlpha(currentTheme().scheme.outlineVariant, 0.6))));
    return line;
}

QLabel* appIcon(QWidget* parent)
{
    const int side = 64;
    const qreal ratio = 3;
    // The pixmap holds 192 x 192 pixels but counts as 64 x 64 because of its device pixel ratio.
    // All drawing below therefore uses the 64-unit size, and the icon stays sharp on dense
    // screens.
    QPixmap out(QSize(side, side) * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 16, 16);
    // The clip must be set before the image is drawn, since it is what rounds the corners.
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, side, side), QImage(QStringLiteral(":/assets/icon/app_icon.png")));
    // Painting has to end before the pixmap is handed to the label.
    p.end();
    auto* icon = new QLabel(parent);
    icon->setPixmap(out);
    icon->setFixedSize(side, side);
    return icon;
}

QPushButton* legalLink(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("text"));
    button->setProperty("size", QStringLiteral("compact"));
    button->setCursor(Qt::PointingHandCursor);
    // The color is written into the style sheet as a fixed value when the button is made.
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 13px; color: %1; }")
                              .arg(styleSheetColor(currentTheme().scheme.onSurfaceVariant)));
    return button;
}

// One titled paragraph in the list of the app's areas.
struct Feature {
    QString title;
    QString body;
};

} // namespace

QString AboutScreen::publisherLine()
{
    // Both constants are decoded as UTF-8, so a name outside ASCII comes out right.
    return QString::fromUtf8(kPublisherName) + QStringLiteral(" · ") + QString::fromUtf8(kPublisherEmail);
}

// Create the labels in the order in which they appear: texts() returns them in child order, not by
// their position in the layout.
AboutScreen::AboutScreen(QWidget* parent) : ScrollPage(QStringLiteral("关于"), 640, QMargins(20, 24, 20, 40), parent)
{
    setObjectName(QStringLiteral("about"));
    const AppThemeData& t = currentTheme();
    const ColorScheme& s = t.scheme;
    QWidget* page = body();
    QVBoxLayout* list = column();
    const QFont storyFont = t.text.bodyMedium.font();
    const QColor storyColor = withAlpha(s.onSurface, 0.88);
    // Passed to label() as a multiple of the font size; texts made without it stay plain text with
    // normal line spacing.
    constexpr double kStoryLine = 1.7;

    list->addWidget(appIcon(page), 0, Qt::AlignHCenter);
    list->addSpacing(12);
    QFont nameFont = t.text.headlineSmall.font();
    nameFont.setBold(true);
    auto* name = label(QStringLiteral("Plindo"), nameFont, s.onSurface, page);
    name->setAlignment(Qt::AlignCenter);
    list->addWidget(name);
    list->addSpacing(4);
    QFont taglineFont = t.text.bodyLarge.font();
    taglineFont.setWeight(QFont::Medium);
    auto* tagline = label(QStringLiteral("人生只有 Once，每一刻都算数"), taglineFont, s.primary, page);
    tagline->setAlignment(Qt::AlignCenter);
    list->addWidget(tagline);
    list->addSpacing(4);
    auto* versionLine = label(QStringLiteral("版本 ") + version(), pixelFont(13), s.onSurfaceVariant, page);
    versionLine->setAlignment(Qt::AlignCenter);
    list->addWidget(versionLine);
    list->addSpacing(24);

    list->addWidget(label(
        QStringLiteral("第一次看到「生命值进度条」时，我被轻轻击中：一直以为日子还长，回头才发现人生已走过好长一段，"
                       "许过的愿望也没实现几个。"),
        storyFont, storyColor, page, kStoryLine));
    list->addSpacing(16);
    list->addWidget(label(
        QStringLiteral("所以做了「Plindo」：把每天要做的事安排好，把有限的时间留给值得的人和事。希望它也能帮到你。"),
        storyFont, storyColor, page, kStoryLine));
    list->addSpacing(20);
    list->addWidget(divider(page));
    list->addSpacing(20);

    QFont leadFont = storyFont;
    leadFont.setWeight(QFont::Medium);
    list->addWidget(
        label(QStringLiteral("五个入口，覆盖一件事从想到、做完到被记住："), leadFont, storyColor, page, kStoryLine));
    const QList<Feature> features = {
        {QStringLiteral("待办"),
         QStringLiteral("想到就记下来，用四象限分清轻重缓急；和家人一起做的事，放进共享清单。")},
        {QStringLiteral("排期"), QStringLiteral("把事情落到具体哪一天、几点，日历上一眼看清哪天忙、哪天闲。")},
        {QStringLiteral("今日"), QStringLiteral("打开就是今天要做的事，配合专注计时和提醒，把今天过完。")},
        {QStringLiteral("打卡"), QStringLiteral("想坚持的事每天打一下；也可以和伙伴结伴打，谁到了谁没到一眼看清。")},
        {QStringLiteral("时光"), QStringLiteral("生命值、重要的日子和人生愿望，提醒你时间有限，要花在值得的地方。")},
    };
    QFont featureTitle = storyFont;
    featureTitle.setWeight(QFont::DemiBold);
    featureTitle.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    // Each area gets 14 px above its title and 6 px between title and text, so a title sits closer
    // to its own text than to the one before it.
    for (const Feature& feature : features) {
        list->addSpacing(14);
        list->addWidget(label(feature.title, featureTitle, s.primary, page));
        list->addSpacing(6);
        list->addWidget(label(feature.body, storyFont, storyColor, page, kStoryLine));
    }
    list->addSpacing(16);
    list->addWidget(label(QStringLiteral("还有灵感速记、回顾与年度报告、桌面小部件。安卓、Windows 和微信小程序都能用，"
                                         "数据随账号在各端同步。"),
                          storyFont, s.onSurfaceVariant, page, kStoryLine));
    list->addSpacing(20);
    list->addWidget(divider(page));
    list->addSpacing(20);

    list->addWidget(label(QStringLiteral("用着哪里不顺手、想要什么新功能，或者遇到了问题，都欢迎告诉我们。"), storyFont,
                          storyColor, page, kStoryLine));
    list->addSpacing(12);
    m_feedback = new QPushButton(QStringLiteral("联系与反馈"), page);
    m_feedback->setProperty("variant", QStringLiteral("tonal"));
    m_feedback->setCursor(Qt::PointingHandCursor);
    // Drawn at 48 px and shown at 18 px, which leaves spare pixels for scaled displays.
    QPixmap feedbackIcon(48, 48);
    feedbackIcon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&feedbackIcon);
        SettingsIcons::paint(p, SettingsIcon::feedback, QRectF(0, 0, 48, 48), s.onSecondaryContainer);
    }
    m_feedback->setIcon(QIcon(feedbackIcon));
    m_feedback->setIconSize(QSize(18, 18));
    list->addWidget(m_feedback, 0, Qt::AlignLeft);
    // The click handler does not wait for the sheet; the returned value is dropped on purpose.
    connect(m_feedback, &QPushButton::clicked, this, [this] { (void)showFeedbackSheet(this); });
    list->addSpacing(24);

    auto* links = new QHBoxLayout();
    links->setSpacing(2);
    // This stretch and the equal one after the links share the free width, which keeps the group
    // centered.
    links->addStretch(1);
    m_terms = legalLink(QStringLiteral("用户服务协议"), page);
    m_privacy = legalLink(QStringLiteral("隐私保护指引"), page);
    links->addWidget(m_terms);
    links->addWidget(label(QStringLiteral("·"), pixelFont(12.5), s.outline, page));
    links->addWidget(m_privacy);
    links->addStretch(1);
    list->addLayout(links);
    // Dropping the task does not cancel it: a QCoro task starts when called and runs on by itself
    // until the reader closes.
    connect(m_terms, &QPushButton::clicked, this, [this] { (void)openTermsOfService(this); });
    connect(m_privacy, &QPushButton::clicked, this, [this] { (void)openPrivacyPolicy(this); });
    list->addSpacing(8);
    auto* publisher = label(publisherLine(), pixelFont(12), s.outline, page);
    publisher->setAlignment(Qt::AlignCenter);
    list->addWidget(publisher);
    // Takes up spare height at the end, so on a tall window the content stays at the top instead
    // of spreading out.
    list->addStretch(1);
}

QStringList AboutScreen::texts() const
{
    QStringList out;
    // Searches the whole page, nested widgets included. The icon label has no accessible name and
    // is left out, and so are the button captions, because buttons are not labels.
    for (const QLabel* l : body()->findChildren<QLabel*>()) {
        if (!l->accessibleName().isEmpty())
            out << l->accessibleName();
    }
    return out;
}
