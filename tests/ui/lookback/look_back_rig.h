#pragma once

#include "../items/items_fixture.h"
#include "fakes/fake_secure_store.h"
#include "fakes/local_service_fixture.h"
#include "fakes/memory_prefs_store.h"
#include "kit/pages/app_feedback.h"
#include "services/checkin_api.h"
#include "state/checkin_state.h"
#include "utils/error_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <chrono>

// The look-back pages as the program has them: the central state (fake clock, moved to Wednesday 12 March
// 2025, 20:00) and the check-ins of a signed-in phone account against the in-process service, which follows
// the fake clock; a home of its own whose Downloads folder receives the posters.
struct LookBackRig : ItemsFixture {
    LocalServiceFixture fixture;
    LocalServiceFixture::Account me = fixture.registerPhoneAccount();
    std::optional<QString> token = me.token;
    MemoryPrefsStore checkinPrefs;
    FakeSecureStore checkinSecure;
    StorageService checkinStorage{checkinPrefs, checkinSecure};
    CheckinApi api{fixture.baseUrl(), [this] { return token; }};
    CheckinState checkins{api, checkinStorage};
    QTemporaryDir root;
    QString downloads = root.filePath(QStringLiteral("下载"));

    LookBackRig() : ItemsFixture(QSize(900, 1000)), m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        clock.set(FakeClock::at(2025, 3, 12, 20, 0));
        fixture.setClock([this] { return clock.now().toQDateTime().toUTC(); });
        api.setRetryWait([](int) { return std::chrono::milliseconds(1); });
        api.setAttemptTimeout(std::chrono::milliseconds(3000));
        QCoro::waitFor(checkins.bindOwner(me.userId));
        setErrorTextProvider([](const std::exception_ptr& e) { return friendlyError(e); });
        qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        QDir().mkpath(root.filePath(QStringLiteral("home")));
        QDir().mkpath(root.filePath(QStringLiteral("config")));
        QDir().mkpath(downloads);
        QFile dirs(root.filePath(QStringLiteral("config/user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloads) + "\"\n");
    }
    ~LookBackRig()
    {
        window.reset();
        settle();
        qputenv("HOME", m_home);
        if (m_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
        setErrorTextProvider({});
    }
    LookBackRig(const LookBackRig&) = delete;
    LookBackRig& operator=(const LookBackRig&) = delete;

    // A look-back page on the rig's screen at `size`, its first build settled.
    template <class Screen>
    Screen* open(QSize size)
    {
        auto* page = new Screen(*state, &checkins, this->screen);
        page->resize(size);
        page->show();
        settle();
        return page;
    }

    // An item completed at the moment; the clock is put back after.
    Item doneAt(const QString& title, const DateTime& moment, Quadrant quadrant = Quadrant::unsorted)
    {
        const DateTime was = clock.now();
        clock.set(moment);
        NewItemFields fields;
        fields.quadrant = quadrant;
        const Item item = add(title, fields);
        await(state->toggleDone(item.id));
        clock.set(was);
        return this->item(item.id);
    }

    FocusSession focus(const DateTime& start, int minutes, FocusMode mode = FocusMode::pomodoro)
    {
        NewFocusSession fields;
        fields.minutes = minutes;
        fields.startedAt = start;
        fields.completedAt = start.addMinutes(minutes);
        fields.mode = mode;
        return await(state->addFocusSession(fields));
    }

    // A daily goal of the account made on the service, checked in on each day at 21:00 local time; its id.
    QString goalCheckedOn(const QString& title, const QList<QDate>& days, const QString& icon = {})
    {
        const DateTime was = clock.now();
        clock.set(FakeClock::at(2025, 1, 1, 9, 0));
        const auto reply = fixture.post(QStringLiteral("/checkin/create"),
                                        QJsonObject{{QStringLiteral("title"), title},
                                                    {QStringLiteral("icon"), icon},
                                                    {QStringLiteral("colorValue"), 0},
                                                    {QStringLiteral("freqType"), QStringLiteral("daily")},
                                                    {QStringLiteral("weekdays"), QJsonArray()},
                                                    {QStringLiteral("shared"), false}},
                                        me.token);
        const QString id = reply.json.value(QStringLiteral("goal")).toObject().value(QStringLiteral("id")).toString();
        for (QDate day : days) {
            clock.set(FakeClock::at(day.year(), day.month(), day.day(), 21, 0));
            // Through the client, which tells the service the local offset of the check-in's clock text.
            QCoro::waitFor(api.check(id));
        }
        clock.set(was);
        return id;
    }

    void refresh() { QCoro::waitFor(checkins.refresh()); }

    void inject(const QString& path, int count, const InjectedFault& fault)
    {
        fixture.service().injectFaults(path, count, fault);
    }
    int requestCount(const QString& path) { return int(fixture.service().requests(path).size()); }

    QStringList savedPosters() const { return QDir(downloads).entryList(QDir::Files); }

private:
    QByteArray m_home;
    QByteArray m_config;
};
