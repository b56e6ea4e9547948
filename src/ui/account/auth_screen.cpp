/*
 * Signs a user in by password or SMS code, or registers a new account, all on one form. Intent,
 * method, the hidden flags and the busy flag are the state; handlers change them and call refresh,
 * which alone puts them into the widgets. Submitting and requesting a code are coroutines that
 * check consent and input first, then set the busy flag for the length of the request. The screen
 * may be destroyed while one of them waits, so they hold a guarded pointer and check it before
 * touching the screen again. Success shows nothing here: moving on is left to whoever watches the
 * session.
 */
#include "auth_screen.h"

#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth/phone_number.h"
#include "auth_form_widgets.h"
#include "kit/pages/app_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kConsentWarning = QStringLiteral("请先阅读并勾选同意《用户服务协议》和《隐私保护指引》");
const QString kBadPhone = QStringLiteral("手机号看起来不太对，请输入 11 位手机号");
constexpr int kGapUnderMainButton = 8;

QLabel* textLabel(const QString& text, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", role);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

AuthScreen::AuthScreen(AuthService& auth, TimerSource* timers, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_cooldown(new CodeCooldown(timers, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The column must be built before refresh runs, since refresh and fitToHeight use the widgets
    // that buildColumn creates.
    layout->addWidget(centeredScrollPage(this, buildColumn(), kMaxColumnWidth));
    connect(m_cooldown, &CodeCooldown::changed, this, &AuthScreen::refresh);
    refresh();
}

AuthScreen::~AuthScreen() = default;

QWidget* AuthScreen::buildColumn()
{
    // Has no parent yet; centeredScrollPage adopts it. Every field of every mode is created here
    // once and later only shown or hidden, so typed text survives a change of mode.
    auto* column = new QWidget;
    m_column = column;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_brand = new QWidget(column);
    auto* brand = new QVBoxLayout(m_brand);
    // The gap below the tile belongs to this container, so it disappears together with the tile
    // when fitToHeight hides it.
    brand->setContentsMargins(0, 0, 0, 16);
    brand->addWidget(new BrandTile(72, m_brand), 0, Qt::AlignHCenter);
    v->addWidget(m_brand);
    auto* title = textLabel(QStringLiteral("Plindo"), QStringLiteral("headlineMedium"), column);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->addWidget(title);
    v->addSpacing(4);
    m_tagline = textLabel(QStringLiteral("人生只有 Once，每一刻都算数"), QStringLiteral("secondary"), column);
    v->addWidget(m_tagline);
    v->addSpacing(20);
    m_subtitle = textLabel(QString(), QStringLiteral("titleSmall"), column);
    v->addWidget(m_subtitle);
    v->addSpacing(20);

    m_intentChoice = new SegmentedChoice({QStringLiteral("登录"), QStringLiteral("注册")}, false, column);
    connect(m_intentChoice, &SegmentedChoice::picked, this,
            [this](int index) { switchIntent(index == 0 ? Intent::login : Intent::registration); });
    v->addWidget(m_intentChoice);
    v->addSpacing(14);
    m_methodChoice = new SegmentedChoice({QStringLiteral("邮箱密码"), QStringLiteral("手机验证码")}, true, column);
    connect(m_methodChoice, &SegmentedChoice::picked, this,
            [this](int index) { setMethod(index == 0 ? LoginMethod::password : LoginMethod::sms); });
    v->addWidget(m_methodChoice);
    v->addSpacing(14);

    m_email = new LabeledField(QStringLiteral("邮箱"), QStringLiteral("name@example.com"), column);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password = new LabeledField(QStringLiteral("密码"), QStringLiteral("至少 6 位"), column);
    m_password->makeSecret();
    m_confirmation = new LabeledField(QStringLiteral("确认密码"), QStringLiteral("再输入一次密码"), column);
    m_confirmation->makeSecret();
    m_nickname = new LabeledField(QStringLiteral("昵称（可选）"), QString(), column);
    m_nickname->edit()->setMaxLength(kMaxNicknameLength);
    m_phone = new LabeledField(QStringLiteral("手机号"), QStringLiteral("11 位手机号"), column);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    keepPhoneNormalized(m_phone->edit());
    m_code = new LabeledField(QStringLiteral("验证码"), QStringLiteral("6 位数字"), column);
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    keepAsciiDigits(m_code->edit(), 6);

    m_codeRow = new QWidget(column);
    auto* codeRow = new QHBoxLayout(m_codeRow);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(10);
    codeRow->addWidget(m_code, 1);
    m_codeButton = new QPushButton(m_codeRow);
    m_codeButton->setProperty("variant", QStringLiteral("tonal"));
    m_codeButton->setCursor(Qt::PointingHandCursor);
    matchFieldHeight(m_codeButton, m_code->edit());
    // The field carries its caption on top, so aligning to the bottom sets the button level with
    // the line edit and not with the whole field.
    codeRow->addWidget(m_codeButton, 0, Qt::AlignBottom);

    // Spacing lives in the layout so the fields a mode hides leave no gaps.
    auto* fields = new QVBoxLayout();
    fields->setSpacing(12);
    for (QWidget* field :
         {static_cast<QWidget*>(m_email), static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_confirmation),
          static_cast<QWidget*>(m_nickname), static_cast<QWidget*>(m_phone), m_codeRow})
        fields->addWidget(field);
    v->addLayout(fields);
    v->addSpacing(16);

    // The two password fields have separate flags. The field only reports the press; refresh
    // applies the new value through setSecretHidden.
    connect(m_password, &LabeledField::revealToggled, this, [this] {
        m_passwordHidden = !m_passwordHidden;
        refresh();
    });
    connect(m_confirmation, &LabeledField::revealToggled, this, [this] {
        m_confirmationHidden = !m_confirmationHidden;
        refresh();
    });
    // Return submits only from the last field of the current mode. When registering, the
    // confirmation and nickname still follow the password, so Return does nothing here.
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] {
        if (m_intent == Intent::login && m_method == LoginMethod::password)
            submit();
    });
    connect(m_code->edit(), &QLineEdit::returnPressed, this, [this] {
        if (m_intent == Intent::login && m_method == LoginMethod::sms)
            submit();
    });
    connect(m_nickname->edit(), &QLineEdit::returnPressed, this, [this] {
        if (m_intent == Intent::registration)
            submit();
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without anyone holding it.
    connect(m_codeButton, &QPushButton::clicked, this, [this] { sendCode(); });

    m_consent = new LegalConsent(column);
    connect(m_consent, &LegalConsent::linkActivated, this,
            [this](LegalConsent::Document document) { openConsentDocument(this, document); });
    v->addWidget(m_consent);
    v->addSpacing(18);

    m_mainButton = new BusyButton(QString(), column);
    connect(m_mainButton, &QPushButton::clicked, this, [this] { submit(); });
    v->addWidget(m_mainButton);
    v->addSpacing(kGapUnderMainButton);
    m_switchButton = new QPushButton(column);
    m_switchButton->setProperty("variant", QStringLiteral("text"));
    m_switchButton->setCursor(Qt::PointingHandCursor);
    connect(m_switchButton, &QPushButton::clicked, this,
            [this] { switchIntent(m_intent == Intent::login ? Intent::registration : Intent::login); });
    v->addWidget(m_switchButton, 0, Qt::AlignHCenter);
    return column;
}

int AuthScreen::cooldownSeconds() const
{
    return m_cooldown->seconds();
}

QString AuthScreen::subtitleText() const
{
    return m_subtitle->text();
}

void AuthScreen::switchIntent(Intent intent)
{
    // Even a refused switch refreshes, which sets the segmented control back to the intent in
    // force.
    if (m_busy || intent == m_intent) {
        refresh();
        return;
    }
    m_intent = intent;
    // Coming back to login then shows the e-mail and password fields.
    if (intent == Intent::registration)
        m_method = LoginMethod::password;
    refresh();
}

void AuthScreen::setMethod(LoginMethod method)
{
    // As in switchIntent, a pick made during a request is dropped, and the refresh puts the old
    // choice back on the control.
    if (!m_busy)
        m_method = method;
    refresh();
}

// Derives the whole look from the state and can be called at any time, any number of times. It
// also runs at each tick of the cool-down, so it must not touch what the user has typed.
void AuthScreen::refresh()
{
    const bool registering = m_intent == Intent::registration;
    // The method counts only while logging in; registration is by e-mail and password.
    const bool sms = !registering && m_method == LoginMethod::sms;
    if (registering)
        m_subtitle->setText(QStringLiteral("创建一个新账号，开始安排你的每一天"));
    else if (sms)
        m_subtitle->setText(QStringLiteral("手机号 + 验证码，未注册将自动创建账号"));
    else
        m_subtitle->setText(QStringLiteral("登录你的账号"));

    m_intentChoice->setCurrent(registering ? 1 : 0);
    m_methodChoice->setCurrent(m_method == LoginMethod::sms ? 1 : 0);
    m_methodChoice->setVisible(!registering);

    m_email->setVisible(!sms);
    m_password->setVisible(!sms);
    m_password->setLabelText(registering ? QStringLiteral("设置密码") : QStringLiteral("密码"));
    m_password->setSecretHidden(m_passwordHidden);
    m_confirmation->setVisible(registering);
    m_confirmation->setSecretHidden(m_confirmationHidden);
    m_nickname->setVisible(registering);
    m_phone->setVisible(sms);
    m_codeRow->setVisible(sms);
    m_codeButton->setText(codeButtonText(m_cooldown->seconds()));

    m_mainButton->setLabel(registering ? QStringLiteral("注册并登录") : QStringLiteral("登录"));
    m_mainButton->setBusy(m_busy);
    m_switchButton->setText(registering ? QStringLiteral("已有账号？去登录") : QStringLiteral("没有账号？去注册"));

    // The code field is listed and not its row: the button in that row has a further condition and
    // is set on its own below.
    for (QWidget* control :
         {static_cast<QWidget*>(m_intentChoice), static_cast<QWidget*>(m_methodChoice), static_cast<QWidget*>(m_email),
          static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_confirmation), static_cast<QWidget*>(m_nickname),
          static_cast<QWidget*>(m_phone), static_cast<QWidget*>(m_code), static_cast<QWidget*>(m_consent),
          static_cast<QWidget*>(m_mainButton), static_cast<QWidget*>(m_switchButton)})
        control->setEnabled(!m_busy);
    m_codeButton->setEnabled(!m_busy && !m_cooldown->running());
    // Comes last, because the fields shown or hidden above change the column's height, on which
    // the fit depends.
    fitToHeight();
}

bool AuthScreen::brandShown() const
{
    // isVisible would be false until the window is shown; isHidden tells only whether the brand
    // itself was hidden, which is what the fit needs before the first show as well.
    return !m_brand->isHidden();
}

void AuthScreen::fitToHeight()
{
    // Where the main button would end with the brand shown: the column is centred while it fits
    // between the page margins, else it starts at the top margin.
    const int brandHeight = m_brand->sizeHint().height() + m_tagline->sizeHint().height();
    // The hidden brand's height is added back, so the answer is the same whether or not it is
    // showing. Without this, hiding it would make room, the next pass would show it again, and the
    // two would alternate.
    const int column = m_column->sizeHint().height() + (brandShown() ? 0 : brandHeight);
    const int below = kGapUnderMainButton + m_switchButton->sizeHint().height();
    // With a height of 800, a column of 600 and 40 below the main button, the top is 32 + 68 = 100
    // and the button ends at 660, so the brand stays if kBarRoom is at most 140. At a height of
    // 640 the centring term is negative and becomes 0, the top is 32 and the button ends at 592,
    // which leaves 48.
    const int top = kAccountPageMargin + std::max(0, (height() - 2 * kAccountPageMargin - column) / 2);
    const bool fits = top + column - below + kBarRoom <= height();
    m_brand->setVisible(fits);
    m_tagline->setVisible(fits);
}

void AuthScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToHeight();
}

void AuthScreen::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

bool AuthScreen::ensureConsent()
{
    if (m_consent->accepted())
        return true;
    // The highlight stays until the user accepts, when LegalConsent clears it by itself.
    m_consent->setHighlighted(true);
    showWarningBar(this, kConsentWarning);
    return false;
}

// Each early return comes before setBusy(true), so a refused attempt leaves the form usable
// without any clean-up.
QCoro::Task<> AuthScreen::submit()
{
    if (m_busy)
        co_return;
    dropKeyboardFocus();
    if (!ensureConsent())
        co_return;
    // The mode and the inputs are copied before the await, so the request and the failure text
    // belong to the same attempt whatever happens to the form meanwhile.
    const Intent intent = m_intent;
    const bool sms = intent == Intent::login && m_method == LoginMethod::sms;
    const QString password = m_password->edit()->text();
    // Logging in skips these checks and leaves the judgement to the service; the confirmation
    // field is not even visible then.
    if (intent == Intent::registration) {
        // Counted and compared as typed, blanks included.
        if (password.size() < kMinPasswordLength) {
            showWarningBar(this, QStringLiteral("密码需要至少 6 位，再补几位吧"));
            co_return;
        }
        if (m_confirmation->edit()->text() != password) {
            showWarningBar(this, QStringLiteral("两次输入的密码不一致，请再核对一下"));
            co_return;
        }
    }
    const QString email = m_email->edit()->text();
    // A nickname of blanks trims to nothing and is sent as no name at all, not as an empty one.
    const QString nickname = m_nickname->edit()->text().trimmed();
    // Named: g++ 12 destroys a converted temporary inside a co_await expression twice, which freed the
    // field's own text.
    const std::optional<QString> displayName = nickname.isEmpty() ? std::nullopt : std::optional(nickname);
    // Only this copy is normalised; the field keeps its text, unlike in sendCode, which writes the
    // normal form back.
    const QString phone = normalizePhone(m_phone->edit()->text());
    const QString code = m_code->edit()->text();

    setBusy(true);
    // A successful sign-in can replace this screen before the await returns, so everything after
    // it goes through this pointer and not through this.
    QPointer<AuthScreen> self(this);
    AuthService& auth = m_auth;
    try {
        if (intent == Intent::registration)
            co_await auth.signUp(email, password, displayName);
        else if (sms)
            co_await auth.signInWithSms(phone, code);
        else
            co_await auth.signIn(email, password);
    } catch (const AuthException& error) {
        // These messages are meant for the user and come without a retry; the handler below covers
        // unexpected failures and offers one.
        if (self)
            showErrorBar(self, error.message());
    } catch (...) {
        // Must be taken inside the handler, while the exception is still current. The pointer
        // keeps it alive for the bar.
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "登录/注册失败：" << failureForLog(failure);
        if (self)
            showErrorBar(
                self, intent == Intent::registration ? QStringLiteral("注册没有成功") : QStringLiteral("登录没有成功"),
                failure, [self] {
                    // The bar can outlive the screen, hence the check. A retry runs the whole of
                    // submit again, so it reads the fields and the mode as they are by then.
                    if (self)
                        self->submit();
                });
    }
    // Reached after success and failure alike, as both handlers end normally, so the form cannot
    // stay locked while the screen exists.
    if (self)
        self->setBusy(false);
}

QCoro::Task<> AuthScreen::sendCode()
{
    // Checked here too, not only by disabling the button, because the resend action of an error
    // bar calls this directly and may do so during a request or a running wait.
    if (m_busy || m_cooldown->running())
        co_return;
    if (!ensureConsent())
        co_return;
    // The user sees the exact number that will be used, and sees it even when it is then refused
    // as invalid.
    const QString phone = takeNormalizedPhone(m_phone->edit());
    if (!isValidPhone(phone)) {
        showWarningBar(this, kBadPhone);
        co_return;
    }
    setBusy(true);
    QPointer<AuthScreen> self(this);
    // Named before the await (see submit): a temporary would release its copy of `self` twice.
    const std::function<void()> resend = [self] {
        if (self)
            self->sendCode();
    };
    // Bars and the start of the cool-down are handled inside, and no failure comes out, so only
    // the busy flag is left to clear. After a success the button stays disabled, because the
    // cool-down is running by then.
    co_await sendCodeAndReport(this, m_auth, phone, m_cooldown, resend);
    if (self)
        self->setBusy(false);
}
