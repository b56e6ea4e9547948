/*
 * Builds a page of icon, texts, two choice tiles and a text button inside a scroll area, and
 * passes each click on to the callback given for it. The constructor does all the work: it fills
 * the page, hands it to the scroll area and then connects the buttons. The callbacks live on only
 * as copies inside the click handlers.
 */
#include "checkin_create_empty_path.h"

#include "checkin_create_choice_tile.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The task icon above the title, in the primary colour at 70 %.
class EmptyPathIcon final : public QWidget {
public:
    // The fixed size is also the drawing size, since paintEvent() fills the whole rect.
    explicit EmptyPathIcon(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SharedIcons::paint(p, SharedIcon::assignment, QRectF(rect()), withAlpha(currentTheme().scheme.primary, 0.7));
    }
};

} // namespace

CheckinEmptyDualPath::CheckinEmptyDualPath(Actions actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinEmptyDualPath"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // Lets the page grow to the viewport, which gives the stretches below room to centre the
    // content; a page that needs more height keeps it and scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    // Made without a parent; setWidget() below takes ownership.
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(page);
    // In an 800 px viewport the margins leave 752 px, so the column gets its 420 and 166 px stay
    // free on each side.
    column->setMaximumWidth(420);
    centring->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Shares the spare height equally with the stretch at the end, and shrinks to nothing on a
    // short window.
    layout->addStretch(1);

    auto* icon = new EmptyPathIcon(column);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = new QLabel(QStringLiteral("开始你的第一次打卡"), column);
    m_title->setObjectName(QStringLiteral("dualPathTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_title->setProperty("textRole", QStringLiteral("titleLarge"));
    layout->addWidget(m_title);
    m_text = new QLabel(QStringLiteral("一个人坚持，或者拉上朋友一起。"), column);
    m_text->setObjectName(QStringLiteral("dualPathText"));
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    m_text->setProperty("textRole", QStringLiteral("secondary"));
    layout->addWidget(m_text);
    layout->addSpacing(12);

    m_personal = new CheckinCreateChoiceTile(SharedIcon::person, QStringLiteral("建一个小目标"),
                                             QStringLiteral("比如「每天 5 点起床」，坚持天数帮你记录"), column);
    m_circle = new CheckinCreateChoiceTile(SharedIcon::people, QStringLiteral("找个搭子，结伴打卡"),
                                           QStringLiteral("和朋友为同一件事打卡，互相看得见、互相鼓励"), column);
    m_join = new QPushButton(QStringLiteral("已有邀请码？点此加入"), column);
    m_join->setObjectName(QStringLiteral("dualPathJoin"));
    m_join->setProperty("variant", QStringLiteral("text"));
    m_join->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_personal);
    layout->addWidget(m_circle);
    layout->addWidget(m_join, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false); // setWidget turned it on; a filled page would keep what a fade left

    // Calling an empty std::function throws, so a click whose action was not given does nothing
    // instead.
    const auto run = [](const std::function<void()>& action) {
        return [action] {
            if (action)
                action();
        };
    };
    connect(m_personal, &QAbstractButton::clicked, this, run(actions.personal));
    connect(m_circle, &QAbstractButton::clicked, this, run(actions.circle));
    connect(m_join, &QPushButton::clicked, this, run(actions.join));
}
