/*
 * Shows a circle's invite code with a copy button and a hint on how to join. One flag selects the
 * highlighted form, which changes the object name and heading and adds a tinted layer inside the
 * card. That layer isn't in any layout, so an event filter on the card resizes it whenever the
 * card is resized. The copy button emits the code and leaves the actual copying to the receiver.
 */
#include "checkin_detail_invite.h"

#include "checkin_detail_parts.h"
#include "kit/controls/app_card.h"
#include "kit/icons/shared_icons.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

CheckinInviteCard::CheckinInviteCard(const QString& code, bool highlight, QWidget* parent)
    : QWidget(parent), m_highlight(highlight)
{
    setObjectName(highlight ? QStringLiteral("checkinInviteTop") : QStringLiteral("checkinInvite"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    AppCard* card = detailCard(this, &column, 10);
    outer->addWidget(card);
    if (highlight) {
        // Painted over the card's face and under its content.
        m_tint = new CheckinInviteTint(card);
        card->installEventFilter(this);
    }
    QFont headingFont = theme.text.titleSmall.font();
    headingFont.setWeight(QFont::Bold);
    m_heading = detailLabel(highlight ? QStringLiteral("现在只有你一个人，把邀请码发给好友") : QStringLiteral("邀请好友"),
                            headingFont, theme.scheme.onSurface, this);
    m_heading->setObjectName(QStringLiteral("inviteHeading"));
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QFont codeFont = theme.text.headlineSmall.font();
    codeFont.setWeight(QFont::Bold);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_code = detailLabel(code, codeFont, theme.scheme.primary, this);
    m_code->setObjectName(QStringLiteral("inviteCode"));
    // Lets the user select the code with the mouse as well as use the copy button.
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QColor box = theme.scheme.primary;
    box.setAlphaF(0.10f);
    const QColor text = theme.scheme.primary;
    // The first four numbers are the text colour and the last four the same colour at 10 % for the
    // box. Alpha is written on the 0 to 255 scale, so 10 % becomes about 25.
    m_code->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4); background: rgba(%5,%6,%7,%8); border-radius: 10px;"
                                         " padding: 8px 14px;")
                              .arg(text.red())
                              .arg(text.green())
                              .arg(text.blue())
                              .arg(text.alpha())
                              .arg(box.red())
                              .arg(box.green())
                              .arg(box.blue())
                              .arg(box.alpha()));
    row->addWidget(m_code);
    m_copy = new QPushButton(SharedIcons::icon(SharedIcon::copy, theme.scheme.onSecondaryContainer),
                             QStringLiteral("复制"), this);
    m_copy->setObjectName(QStringLiteral("copyInvite"));
    m_copy->setProperty("variant", QStringLiteral("tonal"));
    m_copy->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_copy);
    row->addStretch(1);
    column->addLayout(row);
    auto* hint = detailLabel(QStringLiteral("好友在打卡页点「加入结伴打卡」输入邀请码即可加入；加入后你们每天打没打彼此都看得见"),
                             theme.text.bodySmall.font(), theme.scheme.onSurfaceVariant, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    // The code is captured by value because the constructor's reference may be gone by the time of
    // the click.
    connect(m_copy, &QPushButton::clicked, this, [this, code] { emit copyRequested(code); });
}

// Fits the tint to the card's visible face on each resize. The base class result is returned, so
// the card still handles the event itself.
bool CheckinInviteCard::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tint && watched == m_tint->parentWidget() && event->type() == QEvent::Resize) {
        // The card's face lies inside its shadow margin, which is what exceeds the content padding.
        auto* card = m_tint->parentWidget();
        const QMargins m = card->contentsMargins();
        // 16 and 14 stand for the horizontal and vertical content padding and must change together
        // with the card's padding. With a left margin of 20 and a top margin of 18, both leave a
        // shadow of 4. max keeps a smaller margin from going negative, which would push the tint
        // beyond the card.
        const QMargins shadow(std::max(0, m.left() - 16), std::max(0, m.top() - 14), std::max(0, m.right() - 16),
                              std::max(0, m.bottom() - 14));
        m_tint->setGeometry(card->rect().marginsRemoved(shadow));
    }
    return QWidget::eventFilter(watched, event);
}

CheckinInviteTint::CheckinInviteTint(QWidget* card) : QWidget(card)
{
    // The tint covers the whole face, so mouse events have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lower();
}

void CheckinInviteTint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = currentTheme().scheme.primaryContainer;
    tint.setAlphaF(0.35f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    // Uses the card's own corner radius, so the tint doesn't show outside the rounded corners.
    const double radius = currentTheme().card.radius;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}
