/*
 * Shows the signed-in user's avatar, nickname, phone and e-mail with a button for changing or
 * binding them. The constructor builds the rows and a signed-out label once; showUser then fills
 * them, first from the current user and later on each authStateChanges. It also stores a copy of
 * the user, on which the button handlers rely. Those handlers open a sheet, a dialog or a page and
 * await it, but do not update the rows themselves: new values appear when the service next reports
 * the user.
 */
#include "account_security_screen.h"

#include "account_dialogs.h"
#include "account_info_row.h"
#include "app/page_route.h"
#include "auth/auth_service.h"
#include "avatar_picker_sheet.h"
#include "config/avatar_presets.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/account_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "phone_bind_screen.h"
#include "phone_change_screen.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {

QString orText(const std::optional<QString>& text, const QString& fallback)
{
    // Text of nothing but spaces counts as missing: "  " gives the fallback, and " Li " gives
    // "Li".
    return text && !text->trimmed().isEmpty() ? text->trimmed() : fallback;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; color: %1;")
                             .arg(currentTheme().scheme.primary.name()));
    return label;
}

QFrame* dividerAccountSecurityScreen(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

QLabel* note(const QString& text, double px, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // The size is a double so that in-between sizes work: 12 becomes "12px" and 12.5 becomes
    // "12.5px".
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;")
                             .arg(px)
                             .arg(currentTheme().scheme.onSurfaceVariant.name()));
    return label;
}

// The binding page as a page of its own: a back bar over the binding screen; it closes once bound.
class PhoneBindPage final : public QWidget {
    Q_OBJECT
public:
    // Stacks the bar and the binding screen on the skin background. The timers are passed on to
    // the screen unchanged.
    PhoneBindPage(AuthService& auth, TimerSource* timers) : QWidget()
    {
        setObjectName(QStringLiteral("phone_bind"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        outer->addWidget(new SkinBackground(PageFlavor::today, content, this));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new PageBar(QStringLiteral("绑定手机号"), content);
        column->addWidget(bar);
        auto* screen = new PhoneBindScreen(auth, PhoneBindScreen::Placement::page, timers, content);
        column->addWidget(screen, 1);
        connect(bar, &PageBar::backRequested, this, &PhoneBindPage::backRequested);
        // A finished binding sends the same signal as the back button, so either way the page asks
        // to be closed.
        connect(screen, &PhoneBindScreen::boundAsPage, this, &PhoneBindPage::backRequested);
    }

signals:
    // Does not tell whether a number was bound; the listener learns only that the page is done.
    void backRequested();
};

} // namespace

AccountSecurityScreen::AccountSecurityScreen(AuthService& auth, TimerSource* timers, QWidget* parent)
    : ScrollPage(QStringLiteral("账号与安全"), 640, QMargins(20, 8, 20, 32), parent), m_auth(auth), m_timers(timers)
{
    setObjectName(QStringLiteral("account_security"));
    // The content and the signed-out label below are siblings in one column, and showUser makes
    // exactly one of them visible.
    m_content = new QWidget(body());
    auto* list = new QVBoxLayout(m_content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addSpacing(8);
    list->addWidget(sectionTitle(QStringLiteral("个人资料"), m_content));
    list->addSpacing(4);
    // Created without a parent because the row takes it over; the member pointer stays valid for
    // showUser to update.
    m_avatar = new UserAvatar({QString(), std::nullopt, std::nullopt}, 20);
    m_avatarRow = new AccountInfoRow(m_avatar, QStringLiteral("头像"), m_content);
    m_avatarRow->setAction(QStringLiteral("更换"));
    list->addWidget(m_avatarRow);
    m_nicknameRow = new AccountInfoRow(accountRowIcon(int(AccountIcon::badge)), QStringLiteral("昵称"), m_content);
    m_nicknameRow->setAction(QStringLiteral("修改"));
    list->addWidget(m_nicknameRow);
    list->addWidget(note(QStringLiteral("头像与昵称会展示给一起结伴打卡的伙伴。"), 12, m_content));
    list->addSpacing(16);
    list->addWidget(dividerAccountSecurityScreen(m_content));
    list->addSpacing(16);
    list->addWidget(sectionTitle(QStringLiteral("登录方式"), m_content));
    list->addSpacing(4);
    // The phone and e-mail rows get no action here, since their captions depend on what is bound
    // and are set in showUser.
    m_phoneRow = new AccountInfoRow(accountRowIcon(int(AccountIcon::phone)), QStringLiteral("手机号"), m_content);
    list->addWidget(m_phoneRow);
    m_emailRow = new AccountInfoRow(accountRowIcon(int(AccountIcon::mail)), QStringLiteral("邮箱"), m_content);
    list->addWidget(m_emailRow);
    list->addSpacing(16);
    list->addWidget(dividerAccountSecurityScreen(m_content));
    list->addSpacing(16);
    QLabel* notes = note(QStringLiteral("· 手机号是账号的身份锚点，换新号码请及时在此换绑（需同时验证旧号与新号）。\n"
                                        "· 手机号账号建议加绑一个邮箱作为后备登录方式，换手机号失联时可先用邮箱登录再换绑。"),
                         12.5, m_content);
    // Fixed to plain text so that QLabel does not guess the format and the "\n" stays a line
    // break.
    notes->setTextFormat(Qt::PlainText);
    list->addWidget(notes);
    column()->addWidget(m_content);

    m_signedOut = new QLabel(QStringLiteral("未登录"), body());
    m_signedOut->setAlignment(Qt::AlignCenter);
    m_signedOut->setMinimumHeight(240);
    column()->addWidget(m_signedOut);
    // The stretch takes up the spare height and keeps the content at the top.
    column()->addStretch(1);

    connect(m_avatarRow, &AccountInfoRow::actionClicked, this, [this] { (void)_editAvatar(); });
    connect(m_nicknameRow, &AccountInfoRow::actionClicked, this, [this] { (void)_editNickname(); });
    connect(m_emailRow, &AccountInfoRow::actionClicked, this, [this] { (void)_bindEmail(); });
    connect(m_phoneRow, &AccountInfoRow::actionClicked, this, [this] {
        // Decided at click time with the same test showUser uses for the caption, so "换绑" opens
        // the change page and "去绑定" the binding page.
        const bool bound = m_user && m_user->phone && !m_user->phone->isEmpty();
        if (bound)
            (void)_changePhone();
        else
            (void)_bindPhone();
    });
    connect(&auth, &AuthService::authStateChanges, this, &AccountSecurityScreen::showUser);
    // The signal covers later changes only, so the current user is shown by hand once.
    showUser(auth.currentUser());
}

QString AccountSecurityScreen::avatarSubtitle(const AuthUser& user)
{
    // An own image wins over a preset, and a preset over the default. A user with both a URL and a
    // preset id therefore reads "自定义图片".
    if (user.avatarUrl && !user.avatarUrl->isEmpty())
        return QStringLiteral("自定义图片");
    if (const std::optional<AvatarPreset> preset = user.avatar ? AvatarPresets::byId(*user.avatar) : std::nullopt)
        return preset->label;
    // Also reached when the stored preset id is not known to AvatarPresets.
    return QStringLiteral("默认（昵称首字）");
}

void AccountSecurityScreen::showUser(const std::optional<AuthUser>& user)
{
    // Stored before the early return, so that after a sign-out the handlers find no user and stop.
    m_user = user;
    m_content->setVisible(user.has_value());
    m_signedOut->setVisible(!user.has_value());
    // The rows keep their old texts, but they are hidden along with the content.
    if (!user)
        return;
    m_avatar->setPerson({user->label(), user->avatar, user->avatarUrl});
    m_avatarRow->setSubtitle(avatarSubtitle(*user));
    m_nicknameRow->setSubtitle(orText(user->displayName, QStringLiteral("未设置")));
    // A phone that is present but empty counts as not bound; the same goes for the e-mail below.
    const bool phoneBound = user->phone && !user->phone->isEmpty();
    m_phoneRow->setSubtitle(phoneBound ? *user->phone : QStringLiteral("未绑定"));
    m_phoneRow->setAction(phoneBound ? QStringLiteral("换绑") : QStringLiteral("去绑定"));
    const bool emailBound = user->email && !user->email->isEmpty();
    m_emailRow->setSubtitle(emailBound ? *user->email : QStringLiteral("未绑定"));
    // A bound e-mail gets an empty label, so this page offers to add one but not to change it.
    m_emailRow->setAction(emailBound ? QString() : QStringLiteral("加绑"));
}

QCoro::Task<> AccountSecurityScreen::_editAvatar()
{
    if (!m_user)
        co_return;
    // Passes the stored copy of the user, which is why an empty m_user has to be ruled out first.
    co_await showAvatarPickerSheet(this, m_auth, *m_user);
}

QCoro::Task<> AccountSecurityScreen::_editNickname()
{
    if (!m_user)
        co_return;
    co_await showNicknameDialog(this, m_auth, *m_user);
}

QCoro::Task<> AccountSecurityScreen::_bindEmail()
{
    if (!m_user)
        co_return;
    co_await showBindEmailDialog(this, m_auth);
}

QCoro::Task<> AccountSecurityScreen::_changePhone()
{
    // The phone is dereferenced below, so it must be present; the click handler has also made sure
    // that it is not empty.
    if (!m_user || !m_user->phone)
        co_return;
    const QPointer<AccountSecurityScreen> self(this);
    auto* page = new PhoneChangeScreen(m_auth, *m_user->phone, m_timers);
    // Shared between the lambda and this coroutine, so the flag can still be read after the wait
    // even if the page and its connection are gone.
    auto changed = std::make_shared<bool>(false);
    connect(page, &PhoneChangeScreen::phoneChanged, page, [changed] { *changed = true; });
    co_await pushPageAndWait(this, page);
    // Leaving the page without a change keeps the flag false and shows no bar. The other two
    // checks cover this screen being destroyed or hidden during the wait.
    if (*changed && self && self->isVisible())
        showSuccessBar(self, QStringLiteral("手机号已换绑，下次请用新号码登录"));
}

QCoro::Task<> AccountSecurityScreen::_bindPhone()
{
    // Needs no result: a new number reaches the row through showUser, and no success bar is shown
    // from here.
    co_await pushPageAndWait(this, new PhoneBindPage(m_auth, m_timers));
}

#include "account_security_screen.moc"
