/*
 * Builds the sheet that shares the app: it shows a poster card, copies the site address and writes
 * the card to an image file. Copying is immediate, while saving is a coroutine that turns both
 * buttons off until the file is written. Because the sheet can close during that wait, the saving
 * path checks weak pointers before it touches the widget again.
 */
#include "share_app_sheet.h"

#include "config/app_config.h"
#include "kit/controls/busy_spinner.h"
#include "kit/icons/account_icons.h"
#include "kit/icons/app_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/clipboard_text.h"
#include "kit/paint/poster_share.h"
#include "kit/sheets/app_sheet.h"
#include "share_card.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Drawn at 48 pixels although the button shows it at 18, which leaves detail to spare on dense
// screens. The painter ends before the pixmap is handed to the icon.
QIcon shareIconShareAppSheet(const QColor& color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    AppIcons::paintShare(p, QRectF(0, 0, 48, 48), color);
    p.end();
    return QIcon(pixmap);
}

} // namespace

QString ShareAppSheetBody::siteAddress()
{
    return AppConfig::serviceBaseUrl() + u'/';
}

ShareAppSheetBody::ShareAppSheetBody(QWidget* parent) : QWidget(parent)
{
    const AppThemeData& t = currentTheme();
    setObjectName(QStringLiteral("shareAppSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 20);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("分享推荐"), this);
    QFont titleFont = t.text.titleLarge.font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* caption = new QLabel(QStringLiteral("海报会保存为图片，朋友长按识别二维码即可进入官网了解并下载"), this);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    QFont captionFont = caption->font();
    captionFont.setPixelSize(13);
    caption->setFont(captionFont);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(t.scheme.onSurfaceVariant.name()));
    column->addWidget(caption);

    m_card = new ShareCard(siteAddress(), this);
    column->addWidget(m_card, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    m_copy = new QPushButton(AccountIcons::icon(AccountIcon::link, t.scheme.primary), QStringLiteral("复制链接"), this);
    m_copy->setProperty("variant", QStringLiteral("outlined"));
    m_save = new QPushButton(shareIconShareAppSheet(t.scheme.onPrimary), QStringLiteral("保存海报"), this);
    for (QPushButton* button : {m_copy, m_save}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(18, 18));
        buttons->addWidget(button, 1);
    }
    m_spinner = new BusySpinner(15, m_save);
    m_spinner->hide();
    column->addLayout(buttons);

    connect(m_copy, &QPushButton::clicked, this, &ShareAppSheetBody::_copy);
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_share(); });
}

// Calls must come in pairs: entering keeps the save button's icon in a property and leaving puts
// it back. A second call with true would keep the empty icon instead, which the m_busy test in
// _share prevents.
void ShareAppSheetBody::setBusy(bool busy)
{
    m_busy = busy;
    m_copy->setEnabled(!busy);
    m_save->setEnabled(!busy);
    // The ring stands where the icon was.
    static const QIcon none;
    if (busy) {
        m_save->setProperty("savedIcon", QVariant::fromValue(m_save->icon()));
        m_save->setIcon(none);
        // Measured after the icon is gone, so the ring is placed against the width of the label
        // alone. For a button 140 by 40 with a hint 100 wide, it goes to x = 20 + 12 = 32 and y =
        // 25 / 2 = 12.
        const QSize hint = m_save->sizeHint();
        m_spinner->move((m_save->width() - hint.width()) / 2 + 12, (m_save->height() - 15) / 2);
        m_spinner->show();
    } else {
        m_spinner->hide();
        m_save->setIcon(m_save->property("savedIcon").value<QIcon>());
    }
}

void ShareAppSheetBody::_copy()
{
    ClipboardText::write(siteAddress());
    if (isVisible())
        showSuccessBar(this, QStringLiteral("官网链接已复制，发给朋友吧"));
}

QCoro::Task<> ShareAppSheetBody::_share()
{
    if (m_busy)
        co_return;
    setBusy(true);
    // The sheet may be destroyed while the image is written, so after the co_await it is reached
    // through this pointer.
    const QPointer<ShareAppSheetBody> self(this);
    // Taken before the wait: the bar belongs to the window, which outlives the sheet.
    const QPointer<QWidget> messenger = window();
    const QPointer<QWidget> card = m_card->isVisible() ? m_card : nullptr;
    try {
        QCoro::Task<std::optional<QString>> writing = writePosterImage(card, QStringLiteral("分享推荐"));
        const std::optional<QString> path = co_await writing;
        if (!self || !self->isVisible())
            co_return;
        if (path)
            showSuccessBar(messenger, QStringLiteral("二维码海报已保存到：") + *path);
        // Without a path no message appears, but the buttons still come back.
        self->setBusy(false);
    } catch (...) {
        // A failure is reported even after the sheet has closed, as long as the window exists; a
        // success after closing stays silent.
        if (messenger)
            showErrorBar(messenger, QStringLiteral("分享没有成功"), std::current_exception());
        if (self && self->isVisible())
            self->setBusy(false);
    }
}

QCoro::Task<> showShareAppSheet(QWidget* context)
{
    // Named: g++ 12 destroys a temporary lambda inside a co_await expression twice.
    const AppSheet::Builder build = [](AppSheet&) { return new ShareAppSheetBody(); };
    co_await showAppEditorSheet(context, build, 0.92);
}
