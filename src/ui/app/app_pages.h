#pragma once

#include "models/item.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The pages, panels and sheets of other areas that the shell and the routers open, over the root's central
// state. Areas whose screens are not built yet, and every page before the root exists, give a plain page
// with its title; each page's object name tells its route
// ("settings", "special_day:<id>", ...), so code and tests can tell which page is open.
struct AppPages {
    static QWidget* settings();
    // Pages the settings page opens.
    static QWidget* help();
    static QWidget* about();
    static QWidget* accountSecurity();
    static QWidget* inspirationList();
    // A new note without an id.
    static QWidget* inspirationNote(const std::optional<QString>& noteId);
    // The check-in screen as a page (while the check-in tab is off).
    static QWidget* checkin();
    // The check-in achievement statistics ("checkin_stats") and the archived goals ("checkin_archived"),
    // opened from the check-in tab's bar.
    static QWidget* checkinStats();
    static QWidget* checkinArchived();
    // One goal's detail page ("checkin_detail:<id>"), opened from the check-in tab's goal rows; to learn
    // whether the page changed anything, open it with CheckinDetailScreen::open.
    static QWidget* checkinDetail(const QString& goalId);
    static QWidget* sharedLists();
    static QWidget* sharedList(const QString& listId);
    static QWidget* specialDayDetail(const QString& specialDayId);
    static QWidget* wishPlan(const QString& planId);
    // The recycle bin ("trash"), opened from the settings page.
    static QWidget* trash();
    static QWidget* routines();
    // The timeline of the logical today.
    static QWidget* dayTimeline();
    // The weekly and monthly review.
    static QWidget* review();
    // "专注统计", pushed by the focus timer card and the review.
    static QWidget* focusStats();
    // The wide shell's detail panel for one item; a new panel for every id.
    static QWidget* itemDetailPanel(const QString& itemId);
    // What the window shows while it is the small mini window.
    static QWidget* focusMiniView();

    // The item editor sheet and the quick-add sheet, installed by the task screens; while none is
    // installed nothing opens.
    using ItemEditorOpener = std::function<void(QWidget* context, const Item& existing)>;
    using QuickAddOpener = std::function<void(QWidget* context, QDate day, const QString& title)>;
    static ItemEditorOpener& itemEditor();
    static QuickAddOpener& quickAddSheet();
};
