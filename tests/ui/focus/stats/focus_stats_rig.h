#pragma once

#include "../../items/items_fixture.h"
#include "focus/focus_session_editor.h"
#include "models/focus_session.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The central state with a clock at Monday 10 March 2025, 09:00 (moved by each test), a shown window and
// helpers that seed focus sessions the way the timer and the editor record them.
struct FocusStatsRig : ItemsFixture {
    FocusStatsRig() : ItemsFixture(QSize(900, 900)) {}

    static FocusTarget itemTarget(const QString& id, const QString& title)
    {
        return FocusTarget(FocusTargetKind::item, id, title);
    }
    static FocusTarget goalTarget(const QString& id, const QString& title)
    {
        return FocusTarget(FocusTargetKind::checkin, id, title);
    }

    // A session as the timer reports it.
    FocusSession addSession(const DateTime& start, int minutes, std::optional<FocusTarget> target = std::nullopt,
                            FocusMode mode = FocusMode::pomodoro)
    {
        NewFocusSession fields;
        fields.minutes = minutes;
        fields.startedAt = start;
        fields.completedAt = start.addMinutes(minutes);
        fields.mode = mode;
        fields.target = std::move(target);
        return await(state->addFocusSession(fields));
    }

    std::optional<FocusSession> session(const QString& id) const
    {
        for (const FocusSession& s : state->focusSessions()) {
            if (s.id == id)
                return s;
        }
        return std::nullopt;
    }

    // Opens the editor over the screen and returns it once shown.
    FocusSessionEditor* openEditor(std::optional<QDate> day = std::nullopt,
                                   std::optional<FocusSession> existing = std::nullopt)
    {
        editorTask.emplace(showFocusSessionEditor(screen, *state, day, std::move(existing)));
        settle();
        const QList<FocusSessionEditor*> all = window->findChildren<FocusSessionEditor*>();
        return all.isEmpty() ? nullptr : all.last();
    }
    std::optional<QCoro::Task<void>> editorTask;
};
