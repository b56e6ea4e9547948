#pragma once

#include <QHash>
#include <QString>
#include <optional>

class ServiceContext;

// Sign-in codes by phone number. This service sends no real SMS: each code goes to the service log
// (category "plindo.service.sms") and stays readable in-process for tests. How many codes a number may get
// and how many wrong guesses it may take are counted apart, by AttemptLimits.
class SmsCodeBook final {
public:
    static constexpr int kMaxWrongAttempts = 5;

    explicit SmsCodeBook(ServiceContext& context);

    enum class IssueResult { Sent, TooFrequent };
    IssueResult issue(const QString& phone);

    enum class CheckResult { Ok, Wrong, NoCode };
    // NoCode when the number has no live code (none sent, expired, used or dropped); Wrong for a different
    // code, and the fifth wrong try drops the code.
    CheckResult check(const QString& phone, const QString& code);
    // A code is good for one sign-in or binding.
    void consume(const QString& phone) { m_codes.remove(phone); }

    // In-process only: the code last sent to this phone, while it is still valid.
    std::optional<QString> lastCode(const QString& phone) const;

private:
    struct Entry {
        QString code;
        qint64 issuedAtMicros = 0;
        int wrongAttempts = 0;
    };
    bool isExpired(const Entry& entry) const;
    void dropExpired();

    ServiceContext& m_context;
    QHash<QString, Entry> m_codes;
    qint64 m_lastSweepMicros = 0;
};
