/*
 * Lays out two lines of text and two buttons in a card, and forwards each click to a callback
 * supplied by the owner.
 */
#include "checkin_join_hint_card.h"

#include "kit/controls/app_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The callbacks come as join, then start, while the buttons stand the other way round. Both have
// the same type, so swapped arguments would still compile.
CheckinJoinHintCard::CheckinJoinHintCard(std::function<void()> join, std::function<void()> start, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkinJoinHint"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(6);
    m_title = new QLabel(QStringLiteral("找个搭子一起坚持"), card);
    m_title->setWordWrap(true);
    m_title->setProperty("textRole", QStringLiteral("titleSmall"));
    m_text = new QLabel(QStringLiteral("有人陪着，比一个人硬撑容易得多。"), card);
    m_text->setWordWrap(true);
    m_text->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(m_title);
    column->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->setContentsMargins(0, 6, 0, 0);
    m_start = new QPushButton(QStringLiteral("发起结伴打卡"), card);
    m_start->setProperty("variant", QStringLiteral("tonal"));
    m_join = new QPushButton(QStringLiteral("输入邀请码"), card);
    m_join->setProperty("variant", QStringLiteral("outlined"));
    for (QPushButton* button : {m_start, m_join}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    // The stretch takes the spare width, so the buttons stay together at the leading edge.
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The closure owns the callback, which therefore lives as long as the connection. The test
    // lets an owner pass an empty function; calling one would throw std::bad_function_call.
    connect(m_start, &QPushButton::clicked, this, [start = std::move(start)] {
        if (start)
            start();
    });
    connect(m_join, &QPushButton::clicked, this, [join = std::move(join)] {
        if (join)
            join();
    });
}
