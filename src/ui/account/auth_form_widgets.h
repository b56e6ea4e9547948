#pragma once

#include "kit/controls/busy_button.h"
#include "kit/controls/segmented_choice.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QObject>
#include <QPushButton>
#include <QWidget>
#include <exception>
#include <functional>

class QLabel;
class QLineEdit;
class QAction;
class QVariantAnimation;
class TimerSource;
class AuthService;
class CodeCooldown;

// A caption over a line edit whose placeholder is the hint. A secret field carries a show/hide button;
// the screen decides whether it is hidden (one choice may serve several fields).
class LabeledField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabeledField)
public:
    LabeledField(const QString& label, const QString& hint, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString labelText() const;
    void setLabelText(const QString& label);

    // Adds the show/hide button; it emits revealToggled when pressed.
    void makeSecret();
    void setSecretHidden(bool hidden);
    bool secretHidden() const;
    QAction* revealAction() const { return m_reveal; }

signals:
    void revealToggled();

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QAction* m_reveal = nullptr;
};

// Typed or pasted phone numbers on the sign-in screen: normalised (full-width digits become ASCII, all
// else dropped) with the cursor at the end when that changes the text, then cut to 11 characters.
void keepPhoneNormalized(QLineEdit* edit);
// Only the ASCII digits stay (full-width ones are dropped too), at most `maxLength` of them.
void keepAsciiDigits(QLineEdit* edit, int maxLength);

// The 60-second wait before another SMS code may be requested: one step a second, ending at 0 or when
// its owner (the screen) goes away.
class CodeCooldown final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeCooldown)
public:
    static constexpr int kSeconds = 60;

    explicit CodeCooldown(TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~CodeCooldown() override;

    int seconds() const { return m_seconds; }
    bool running() const { return m_seconds > 0; }
    // Cancels a running wait and starts anew at 60.
    void start();

signals:
    void changed();

private:
    void scheduleTick();

    TimerSource& m_timers;
    int m_seconds = 0;
    int m_timer = 0;
};

// "获取验证码", or the seconds left followed by "s" during a cool-down.
QString codeButtonText(int cooldownSeconds);

// The consent box of the legal consent row, drawn by hand so its border can turn to the error colour.
class ConsentCheck final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsentCheck)
public:
    explicit ConsentCheck(QWidget* parent = nullptr);
    void setHighlighted(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {22, 22}; }

private:
    bool m_highlighted = false;
};

// "我已阅读并同意《用户服务协议》和《隐私保护指引》" with its box. The box sets the value, a tap elsewhere
// on the row toggles it, and a link opens its document and leaves the box alone. Accepting clears the
// highlight that a refused action puts on the row.
class LegalConsent final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegalConsent)
public:
    enum class Document { terms, privacy };
    Q_ENUM(Document)

    explicit LegalConsent(QWidget* parent = nullptr);

    bool accepted() const;
    void setAccepted(bool accepted);
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    ConsentCheck* checkBox() const { return m_check; }
    QPushButton* termsLink() const { return m_terms; }
    QPushButton* privacyLink() const { return m_privacy; }

signals:
    void linkActivated(LegalConsent::Document document);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    ConsentCheck* m_check;
    QLabel* m_lead;
    QPushButton* m_terms;
    QLabel* m_and;
    QPushButton* m_privacy;
    bool m_highlighted = false;
};

// Opens the document of a consent link in the in-app reader.
void openConsentDocument(QWidget* context, LegalConsent::Document document);

// The code button beside a field: compact, as tall as the field whenever the field is laid out, wide
// enough for "获取验证码".
void matchFieldHeight(QPushButton* button, QLineEdit* field);

// Takes keyboard focus away from whichever widget holds it.
void dropKeyboardFocus();

// What a debug line says of a caught failure: what() of a standard exception, else a fixed word.
QString failureForLog(const std::exception_ptr& failure);

// The brand mark on a rounded tile of the primary colour, as the account screens open with it.
class BrandTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrandTile)
public:
    explicit BrandTile(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The scrolling page of the account screens: a centred column at most `maxWidth` wide, vertically centred
// while it fits between margins of kAccountPageMargin above and below.
inline constexpr int kAccountPageMargin = 32;
QWidget* centeredScrollPage(QWidget* page, QWidget* column, int maxWidth);

// The number typed in the field, put into its normal form in the field as well.
QString takeNormalizedPhone(QLineEdit* edit);

// Sends a sign-in code and reports through bars on the screen: success starts the cooldown, a failure
// offers to resend. Shared by the sign-in and phone-binding screens; busy state stays with the caller.
QCoro::Task<> sendCodeAndReport(QWidget* screen, AuthService& auth, QString phone, CodeCooldown* cooldown,
                                std::function<void()> resend);
