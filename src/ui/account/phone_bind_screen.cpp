/*
 * Asks a signed-in user for a phone number and an SMS code and binds the number to the account,
 * with signing out as the other way on. Requesting a code and binding are coroutines that check
 * their input, mark the screen busy, wait for the service and then release it. The busy flag and
 * the code cooldown together decide which controls respond, and one refresh applies both. The user
 * can leave during a wait, so the code after it goes through a guarded pointer.
 */
#include "phone_bind_screen.h"

#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth/phone_number.h"
#include "auth_form_widgets.h"
#include "kit/pages/app_feedback.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kBadPhonePhoneBindScreen = QStringLiteral("手机号看起来不太对，请输入 11 位手机号");
// The field is set up for 6 digits, but submit() passes on anything from 4 up and leaves the
// verdict to the service.
constexpr int kMinCodeLength = 4;

// An outlined handset in the primary colour.
class PhoneIcon final : public QWidget {
public:
    explicit PhoneIcon(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.primaryContainer, 0.6));
        p.drawEllipse(QRectF(rect()));
        // The 18 x 34 body is centred in the 56 px circle: (56 - 18) / 2 = 19 and (56 - 34) / 2 =
        // 11. The short line near its foot is centred on x = 28 as well.
        const QRectF body(19, 11, 18, 34);
        p.setPen(QPen(s.primary, 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body, 4, 4);
        p.setPen(QPen(s.primary, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(25, 40), QPointF(31, 40));
    }
};

QLabel* textLabelPhoneBindScreen(const QString& text, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", role);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PhoneBindScreen::PhoneBindScreen(AuthService& auth, Placement placement, TimerSource* timers, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_placement(placement), m_cooldown(new CodeCooldown(timers, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildColumn() has to run before the first refresh(), which uses the fields and buttons
    // created there.
    layout->addWidget(centeredScrollPage(this, buildColumn(), kMaxColumnWidth));
    connect(m_cooldown, &CodeCooldown::changed, this, &PhoneBindScreen::refresh);
    refresh();
}

PhoneBindScreen::~PhoneBindScreen() = default;

QWidget* PhoneBindScreen::buildColumn()
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new PhoneIcon(column), 0, Qt::AlignHCenter);
    v->addSpacing(16);
    auto* title = textLabelPhoneBindScreen(QStringLiteral("绑定手机号"), QStringLiteral("headlineSmall"), column);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->addWidget(title);
    v->addSpacing(12);
    v->addWidget(textLabelPhoneBindScreen(QStringLiteral("依据《网络安全法》相关要求，使用 Plindo 需完成手机号验证后才能继续。"),
                           QStringLiteral("secondary"), column));
    v->addSpacing(4);
    v->addWidget(
        textLabelPhoneBindScreen(QStringLiteral("手机号仅用于账号安全，不会对外展示。"), QStringLiteral("secondary"), column));
    v->addSpacing(24);

    m_phone = new LabeledField(QStringLiteral("手机号"), QStringLiteral("11 位手机号"), column);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    keepAsciiDigits(m_phone->edit(), 11);
    v->addWidget(m_phone);
    v->addSpacing(12);

    auto* codeRow = new QHBoxLayout();
    codeRow->setSpacing(10);
    m_code = new LabeledField(QStringLiteral("验证码"), QStringLiteral("6 位数字"), column);
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    keepAsciiDigits(m_code->edit(), 6);
    // The field takes all the spare width, and the button keeps the width its text needs.
    codeRow->addWidget(m_code, 1);
    // Created without text: refresh() writes the label, which depends on the seconds left.
    m_codeButton = new QPushButton(column);
    m_codeButton->setProperty("variant", QStringLiteral("tonal"));
    m_codeButton->setCursor(Qt::PointingHandCursor);
    matchFieldHeight(m_codeButton, m_code->edit());
    codeRow->addWidget(m_codeButton, 0, Qt::AlignBottom);
    v->addLayout(codeRow);
    v->addSpacing(24);

    m_mainButton = new BusyButton(QStringLiteral("绑定并开始使用"), column);
    v->addWidget(m_mainButton);
    v->addSpacing(8);
    m_logoutButton = new QPushButton(QStringLiteral("退出登录，换个账号"), column);
    m_logoutButton->setProperty("variant", QStringLiteral("text"));
    m_logoutButton->setCursor(Qt::PointingHandCursor);
    v->addWidget(m_logoutButton, 0, Qt::AlignHCenter);
    v->addSpacing(16);
    auto* note =
        textLabelPhoneBindScreen(QStringLiteral("若该手机号此前已注册过，绑定后将按账号找回规则处理：新账号无数据时自动并入原账号。"),
                  QStringLiteral("bodySmall"), column);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.outline.name()));
    v->addWidget(note);

    // These handlers drop the returned tasks, and each coroutine runs on by itself. The methods do
    // their own busy checks, because Enter in the code field reaches submit() without passing
    // through the main button.
    connect(m_codeButton, &QPushButton::clicked, this, [this] { sendCode(); });
    connect(m_mainButton, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_code->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_logoutButton, &QPushButton::clicked, this, [this] { logout(); });
    return column;
}

int PhoneBindScreen::cooldownSeconds() const
{
    return m_cooldown->seconds();
}

// Brings the controls in line with the busy flag and the cooldown. It runs on each cooldown change
// and each busy change. The cooldown blocks the code button alone: with 42 seconds left and
// nothing under way, the user can still edit the fields, bind or sign out.
void PhoneBindScreen::refresh()
{
    m_codeButton->setText(codeButtonText(m_cooldown->seconds()));
    m_codeButton->setEnabled(!m_busy && !m_cooldown->running());
    m_mainButton->setBusy(m_busy);
    for (QWidget* control : {static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_code),
                             static_cast<QWidget*>(m_mainButton), static_cast<QWidget*>(m_logoutButton)})
        control->setEnabled(!m_busy);
}

void PhoneBindScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

QCoro::Task<> PhoneBindScreen::sendCode()
{
    // Checked here as well as by disabling the button, because the resend callback below calls
    // this method directly.
    if (m_busy || m_cooldown->running())
        co_return;
    const QString phone = takeNormalizedPhone(m_phone->edit());
    if (!isValidPhone(phone)) {
        showWarningBar(this, kBadPhonePhoneBindScreen);
        co_return;
    }
    // Comes after the number check, so a rejected number never locks the screen.
    setBusy(true);
    QPointer<PhoneBindScreen> self(this);
    // Named before the await: g++ 12 destroys a temporary lambda inside a co_await expression twice, and
    // the extra release of its `self` freed the screen's guard block before the screen itself went.
    const std::function<void()> resend = [self] {
        // The callback can be called long after this coroutine has ended, so it must not assume
        // that the screen still exists.
        if (self)
            self->sendCode();
    };
    co_await sendCodeAndReport(this, m_auth, phone, m_cooldown, resend);
    // Ending the busy state does not free the code button while the cooldown runs; refresh() looks
    // at both.
    if (self)
        self->setBusy(false);
}

// Checks the phone number before the code, so the user is told about one problem at a time. Both
// checks come before the busy state and return without a request.
QCoro::Task<> PhoneBindScreen::submit()
{
    if (m_busy)
        co_return;
    dropKeyboardFocus();
    const QString phone = normalizePhone(m_phone->edit()->text());
    if (!isValidPhone(phone)) {
        showWarningBar(this, kBadPhonePhoneBindScreen);
        co_return;
    }
    const QString code = m_code->edit()->text().trimmed();
    // Counted after trimming: "123" is refused here, while "1234" goes to the service.
    if (code.size() < kMinCodeLength) {
        showWarningBar(this, QStringLiteral("请先填写收到的短信验证码"));
        co_return;
    }
    setBusy(true);
    // Taken before the wait, after which `this` may be gone. The handlers below show a bar only if
    // the screen is still there.
    QPointer<PhoneBindScreen> self(this);
    AuthService& auth = m_auth;
    try {
        co_await auth.bindPhone(phone, code);
        // Under the gate the new session's user needs no phone any more, and the gate moves on.
        if (self && self->m_placement == Placement::page)
            emit self->boundAsPage();
    } catch (const AuthException& error) {
        // The service's own message is shown without a retry, unlike the general case below.
        if (self)
            showErrorBar(self, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "绑定手机号失败：" << failureForLog(failure);
        // An unexpected failure offers a retry. It runs submit() from the start, so the fields are
        // read and checked again and edits made in the meantime count.
        if (self)
            showErrorBar(self, QStringLiteral("绑定没有成功"), failure, [self] {
                if (self)
                    self->submit();
            });
    }
    // Runs after success and failure alike. Without it a failed attempt would leave the fields and
    // buttons disabled.
    if (self)
        self->setBusy(false);
}

QCoro::Task<> PhoneBindScreen::logout()
{
    if (m_busy)
        co_return;
    // Nothing of the screen is touched after this wait, so no guarded pointer is needed even if
    // signing out removes it.
    co_await m_auth.signOut();
}
