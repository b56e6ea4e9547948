// The Today tab's sections and cards, brought up to a new choice: each row keeps its widget while it shows
// alike (today_rows.h), each card while its text stays.
#include "today_screen.h"

#include "app/app_objects.h"
#include "app/app_pages.h"
#include "items/today_texts.h"
#include "kit/controls/section_header.h"
#include "moments/life_quotes_editor_sheet.h"
#include "shared/shared_today_strip.h"
#include "state/app_state.h"
#include "state/capture_list.h"
#include "state/checkin_state.h"
#include "state/focus_timer_state.h"
#include "today_cards.h"
#include "today_checkins.h"
#include "today_nav.h"
#include "today_plan_cards.h"
#include "today_rows.h"
#include "today_sections.h"
#include "today_task_tile.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using Row = TodayRowColumn::Row;

// Gap above the today header when overdue rows stand over it; with nothing overdue that header
// takes the rows' usual 8.
constexpr int kTodayRowsSectionGap = 20;

// A row that always shows the same (a header with no figures in it).
Row fixedTodayRow(const QString& key, std::function<QWidget*(QWidget*)> make, int gapBefore = 8)
{
    // Any widget already held for the key passes the test, so `make` must not depend on a value
    // that can change between rebuilds: a later value would not reach the kept widget.
    return Row{key, [](QWidget*) { return true; }, std::move(make), gapBefore};
}

// A row kept while its widget's text is the one given.
template <class W, class Text>
Row textTodayRow(const QString& key, const QString& text, Text textOf, std::function<QWidget*(QWidget*)> make,
                 int gapBefore = 8)
{
    // `text` is compared with what `textOf` reads back from the widget, so the two must be
    // composed in exactly the same way. A difference in format alone would fail the test at each
    // rebuild and cost the widget.
    return Row{key,
               [text, textOf](QWidget* widget) {
                   auto* shown = qobject_cast<W*>(widget);
                   return shown && textOf(shown) == text;
               },
               std::move(make), gapBefore};
}

// A task tile's row: kept while the tile shows the item as it is now, with the view of this rebuild.
Row taskTodayRow(const QString& key, const Item& item, const TodayTileView& view,
                        std::function<QWidget*(QWidget*)> make)
{
    // The item and the view are captured by value, so the test does not lean on the caller's
    // choice or on a view that lives for one loop step.
    return Row{key,
               [item, view](QWidget* widget) {
                   auto* tile = qobject_cast<TodayTaskTile*>(widget);
                   return tile && tile->showsAlike(item, view);
               },
               std::move(make), 8};
}

// A fingerprint of what a routine tile shows: the routine as compact JSON, then 1 or 0 for done,
// then the logical date, as in `{...}12025-03-09` for a done one. The date makes the tile anew on
// the next logical day even when the routine and its done mark are the same as before.
QString routineLook(const AppState& state, const Routine& routine)
{
    return QString::fromUtf8(QJsonDocument(routine.toJson()).toJson(QJsonDocument::Compact)) +
           (state.isRoutineDoneToday(routine.id) ? u'1' : u'0') + LogicalDay::today().toString(Qt::ISODate);
}

// Cards are dropped once their handlers have returned (a tap may have led to the rebuild).
template <class T> void dropTodayCard(QPointer<T>& card)
{
    // A QPointer also turns null when its widget was destroyed by its parent, so callers may drop
    // a card without asking whether there is one.
    if (!card)
        return;
    // `deleteLater` leaves the widget alive until control is back in the event loop; hidden now,
    // it does not show together with its replacement.
    card->hide();
    card->deleteLater();
    // The QPointer would go on pointing to the doomed widget until it is really deleted. Cleared
    // here, it lets the caller's "no card yet" test succeed in the same pass, so the new card is
    // made at once.
    card = nullptr;
}

} // namespace

// Fills the hash that `tileView` reads. It is replaced as a whole, so an item missing from `shown`
// is treated as having no children when its view is made.
void TodayScreen::noteProjects(const QList<const Item*>& shown)
{
    // Which shown items have visible children, and their share done: asked of the state's index for all the
    // tiles about to be shown at once.
    QStringList ids;
    ids.reserve(shown.size());
    for (const Item* item : shown)
        ids.append(item->id);
    // Without this, an item whose last visible child is gone would keep its old progress.
    m_projectProgress.clear();
    const QHash<QString, std::pair<int, int>> counts = m_state->childCounts(ids);
    // The pair is (children, children done): (4, 3) gives 0.75. The cast comes before the
    // division, as two ints would give 0 for anything short of complete.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        m_projectProgress.insert(it.key(), double(it->second) / it->first);
}

// Gathers everything besides the item itself that a task tile depends on. `taskTodayRow` hands the
// result to `showsAlike`, so a new influence on a tile's look has to go into the view, or a kept
// tile could go on showing the old state.
TodayTileView TodayScreen::tileView(const Item& item) const
{
    TodayTileView view;
    view.expanded = m_expandedProjects.contains(item.id);
    view.detailPanel = m_wide;
    // Only whether it is this tile's item matters to a tile.
    if (m_focusItem == item.id)
        view.focusItemId = m_focusItem;
    view.focusRunning = m_focusRunning;
    const auto progress = m_projectProgress.constFind(item.id);
    // `project` is an optional and is given a value either way, false included, which is what
    // makes the dereference below valid. Progress is filled in just for items found in the hash.
    view.project = progress != m_projectProgress.cend();
    if (*view.project)
        view.progress = *progress;
    // Brings a change of plans or wishes into the comparison of tiles, since it leaves the item
    // itself untouched.
    view.plansGeneration = m_plansGeneration;
    return view;
}

// Returns a recipe, not a tile: nothing is built until the row column needs a new widget for the
// row. The recipe copies the item and the view, so the tile gets the same values its row is later
// compared with.
std::function<QWidget*(QWidget*)> TodayScreen::tileMaker(const Item& item, const TodayTileView& view)
{
    return [this, item, view](QWidget* parent) -> QWidget* {
        TodayTileActions actions;
        // The handlers outlive this call inside the tile, so they hold the screen weakly and do
        // nothing once it is gone.
        QPointer<TodayScreen> self(this);
        actions.onCheckTap = [self](const Item& tapped) {
            if (self)
                self->_onCheckTap(tapped);
        };
        // A QCoro task starts at once and runs on after its Task object is discarded, so the
        // handler returns to the tile without waiting for the flow to end. The same holds for
        // `onReschedule`.
        actions.onSwipe = [self](const Item& swiped, SwipeDirection direction) {
            if (self)
                (void)self->_onSwipe(swiped, direction);
        };
        actions.onReschedule = [self](const Item& moved) {
            if (self)
                (void)self->_reschedule(moved);
        };
        // Without a focus timer the handler is left unset instead of being set to something that
        // does nothing.
        if (m_focusTimer)
            actions.onFocus = [self](const std::optional<Item>& target, bool start) {
                if (self)
                    self->_focusItem(target, start);
            };
        actions.onToggleExpanded = [self](const QString& id) {
            if (!self)
                return;
            // `remove` tells whether the id was in the set, which makes this a toggle: the first
            // tap finds nothing and inserts the id, the second takes it out again.
            if (!self->m_expandedProjects.remove(id))
                self->m_expandedProjects.insert(id);
            // The expanded set is not part of `Source`, so an ordinary request would find the
            // source equal and skip the rebuild.
            self->requestOwnRebuild();
        };
        return new TodayTaskTile(*m_state, this, item, view, actions, parent);
    };
}

// Chooses which overdue and today tiles fit the current budget, records how many are held back,
// and rebuilds the task column from them. The pointers collected here point into `choice`, which
// must stay unchanged until the rows are made.
void TodayScreen::updateTasks(const TodayChoice& choice, bool planEmpty)
{
    // The shown tiles: a batch of the overdue ones, then of today's, the rest as the reader scrolls.
    QList<const Item*> overdue;
    QList<const Item*> own;
    // One budget serves both lists, overdue first. With 20 and a list of 12 overdue and 30 of
    // today, all 12 overdue tiles and 8 of today's are shown.
    int budget = m_tileBudget;
    for (const Item& item : choice.overdue) {
        if (budget == 0)
            break;
        --budget;
        overdue.append(&item);
    }
    const int listed = int(choice.ownItems.size() + choice.overdue.size());
    // When the overdue tiles have used up the budget and more is listed, the whole today section
    // waits, header included, so no header stands over an empty list. With 20 overdue and nothing
    // else the budget is also 0, but 20 is not above 20 and the section counts as shown.
    const bool ownShown = !(budget == 0 && listed > m_tileBudget);
    if (ownShown) {
        for (const Item& item : choice.ownItems) {
            if (budget == 0)
                break;
            --budget;
            own.append(&item);
        }
    }
    // Tiles still to be built: everything listed less the budget spent. 25 overdue and 8 of today
    // with a budget of 20 leave 33 - 20 = 13. Plan items are outside both the budget and this
    // count.
    m_tilesHeld = listed - (m_tileBudget - budget);
    QList<const Item*> shown = overdue + own;
    // The plan's tiles are made in `updatePlan` but read their progress from the same hash, so
    // their items have to be asked for here too.
    for (const Item& item : choice.planItems)
        shown.append(&item);
    noteProjects(shown);

    QList<Row> rows;
    if (!choice.overdue.isEmpty()) {
        rows.append(fixedTodayRow(QStringLiteral("overdueHeader"), [this](QWidget* parent) {
            auto* header = new TodayOverdueHeader(parent);
            connect(header, &TodayOverdueHeader::moveAllChosen, this, [this](int offset) { (void)_rescheduleAll(offset); });
            return header;
        }));
    }
    for (const Item* item : std::as_const(overdue)) {
        const TodayTileView view = tileView(*item);
        // Overdue and today rows share the prefix `t:`, so an item that passes from one section to
        // the other keeps its key and its tile can be kept. The prefix also keeps ids apart from
        // fixed keys such as `hint`.
        rows.append(taskTodayRow(QStringLiteral("t:") + item->id, *item, view, tileMaker(*item, view)));
    }
    if (ownShown && !choice.ownItems.isEmpty()) {
        rows.append(fixedTodayRow(
            QStringLiteral("todayHeader"),
            [](QWidget* parent) { return new SectionHeader(QStringLiteral("今天"), parent); },
            choice.overdue.isEmpty() ? 8 : kTodayRowsSectionGap));
        for (const Item* item : std::as_const(own)) {
            const TodayTileView view = tileView(*item);
            rows.append(taskTodayRow(QStringLiteral("t:") + item->id, *item, view, tileMaker(*item, view)));
        }
    } else if (ownShown && choice.overdue.isEmpty() && planEmpty) {
        // Reached only when nothing is overdue, today's own list is empty and the plan section has
        // nothing either; a day with plan items alone does not claim to be free.
        rows.append(fixedTodayRow(QStringLiteral("hint"), [](QWidget* parent) {
            auto* hint = todayHintLabel(QStringLiteral("今天没有要做的事，享受专注时光 ☕"), parent);
            hint->setAlignment(Qt::AlignHCenter);
            hint->setContentsMargins(4, 24, 4, 8);
            return hint;
        }));
    }
    m_tasks->setRows(rows);
    m_tasks->setVisible(!m_tasks->isEmpty());
    // The pointers are read back by key after every `setRows`, because the column may have
    // replaced or dropped the widgets they pointed to.
    m_overdueHeader = qobject_cast<TodayOverdueHeader*>(m_tasks->rowWidget(QStringLiteral("overdueHeader")));
    m_hint = m_tasks->rowWidget(QStringLiteral("hint"));
    m_overdueTiles.clear();
    m_todayTiles.clear();
    for (const Item* item : std::as_const(overdue))
        m_overdueTiles.append(qobject_cast<TodayTaskTile*>(m_tasks->rowWidget(QStringLiteral("t:") + item->id)));
    for (const Item* item : std::as_const(own))
        m_todayTiles.append(qobject_cast<TodayTaskTile*>(m_tasks->rowWidget(QStringLiteral("t:") + item->id)));
}

// Returns whether the plan section shows anything. Notices and reviews count as content, so the
// section can stand without a single item or routine of a plan.
bool TodayScreen::updatePlan(const TodayChoice& choice)
{
    AppState& state = *m_state;
    const QList<WishPlan> notices = state.plansWithAutoNotice();
    const QList<PlanReview> reviews = state.planReviewsDue();
    // Cleared before the early return, so that an emptied section leaves no tiles listed.
    m_planTiles.clear();
    m_planRoutineTiles.clear();
    if (choice.planItems.isEmpty() && choice.planRoutines.isEmpty() && notices.isEmpty() && reviews.isEmpty()) {
        m_plan->setRows({});
        m_plan->hide();
        m_planHeader = nullptr;
        return false;
    }
    int done = 0;
    for (const Item& item : choice.planItems)
        done += item.status == ItemStatus::done ? 1 : 0;
    for (const Routine& routine : choice.planRoutines)
        done += state.isRoutineDoneToday(routine.id) ? 1 : 0;
    const auto total = choice.planItems.size() + choice.planRoutines.size();
    // With only notice or review cards the total is 0 and the title goes without figures, instead
    // of reading 0/0. Otherwise two of three items and one routine, all done but that one item,
    // read 3/4.
    const QString title =
        total == 0 ? QStringLiteral("心愿计划") : QStringLiteral("心愿计划 %1/%2").arg(done).arg(total);
    QList<Row> rows;
    rows.append(textTodayRow<SectionHeader>(
        QStringLiteral("planHeader"), title, [](SectionHeader* header) { return header->title(); },
        [title](QWidget* parent) { return new SectionHeader(title, parent); }));
    // A card holds the plan or review it was made from, whose figures and names read the routines, the
    // check-ins, the items, the plans and the wishes: it is made anew whenever what the tab reads changed.
    const quint64 generation = m_plansGeneration;
    const quint64 madeFrom = m_sourceGeneration;
    // Makes a row whose widget carries the source generation it was made from: a card stamped 7 is
    // kept while the generation is 7 and replaced at 8. A rebuild for the tab's own change, such
    // as an expanded row, does not move the generation, so it leaves the cards alone.
    const auto cardRow = [madeFrom](const QString& key, std::function<QWidget*(QWidget*)> make) {
        return Row{key,
                   [madeFrom](QWidget* widget) {
                       return widget->property("todaySourceGeneration").toULongLong() == madeFrom;
                   },
                   [make = std::move(make), madeFrom](QWidget* parent) {
                       QWidget* card = make(parent);
                       // Stamped here and not in the cards' own code; a card without the stamp
                       // would read as 0 and be taken for one from another generation.
                       card->setProperty("todaySourceGeneration", madeFrom);
                       return card;
                   },
                   8};
    };
    for (const WishPlan& plan : notices) {
        rows.append(cardRow(QStringLiteral("notice:") + plan.id, [&state, plan](QWidget* parent) -> QWidget* {
            return TodayPlanCard::autoNotice(state, plan, parent);
        }));
    }
    for (const PlanReview& review : reviews) {
        rows.append(cardRow(QStringLiteral("review:") + review.snapshot.plan.id,
                            [&state, review](QWidget* parent) -> QWidget* {
                                return TodayPlanCard::review(state, review, parent);
                            }));
    }
    for (const Item& item : choice.planItems) {
        const TodayTileView view = tileView(item);
        rows.append(taskTodayRow(QStringLiteral("t:") + item.id, item, view, tileMaker(item, view)));
    }
    for (const Routine& routine : choice.planRoutines) {
        // The plans' generation is added to the look that own routines use, so a changed plan or
        // wish makes these tiles anew although the routine's JSON is the same.
        const QString look = routineLook(state, routine) + QString::number(generation);
        rows.append(Row{QStringLiteral("pr:") + routine.id,
                        [look](QWidget* widget) { return widget->property("todayLook").toString() == look; },
                        [&state, routine, look](QWidget* parent) -> QWidget* {
                            auto* tile = new TodayRoutineTile(state, routine, true, parent);
                            // The look is stored on the tile because the next rebuild has only the
                            // widget to compare with; it must be the very string the test above
                            // reads.
                            tile->setProperty("todayLook", look);
                            return tile;
                        },
                        8});
    }
    m_plan->setRows(rows);
    m_plan->show();
    m_planHeader = m_plan->rowWidget(QStringLiteral("planHeader"));
    for (const Item& item : choice.planItems)
        m_planTiles.append(qobject_cast<TodayTaskTile*>(m_plan->rowWidget(QStringLiteral("t:") + item.id)));
    for (const Routine& routine : choice.planRoutines)
        m_planRoutineTiles.append(
            qobject_cast<TodayRoutineTile*>(m_plan->rowWidget(QStringLiteral("pr:") + routine.id)));
    return true;
}

// Unlike the plan and done sections, this one is not hidden when empty: the header stays, with a
// hint in place of the tiles, and the check-in strip may follow.
void TodayScreen::updateRoutines(const TodayChoice& choice)
{
    AppState& state = *m_state;
    // Beside the main column on wide windows, under the statistics card; moved, it is made anew there.
    QWidget* host = m_wide ? m_side : m_main;
    if (m_routines->parentWidget() != host) {
        // The rows go before the column changes parent, so the `setRows` below starts from nothing
        // and makes each widget in the new host.
        m_routines->clearRows();
        m_routines->setParent(host);
    }
    int done = 0;
    for (const Routine& routine : choice.ownRoutines)
        done += state.isRoutineDoneToday(routine.id) ? 1 : 0;
    const int total = int(choice.ownRoutines.size());
    QList<Row> rows;
    // This must match what `TodayRoutinesHeader` composes from `done` and `total`, since the kept
    // header's own title is compared with it. With no routines the figures are left out.
    const QString title = total > 0 ? QStringLiteral("今日例行 %1/%2").arg(done).arg(total) : QStringLiteral("今日例行");
    rows.append(textTodayRow<TodayRoutinesHeader>(
        QStringLiteral("routinesHeader"), title, [](TodayRoutinesHeader* header) { return header->title(); },
        [done, total](QWidget* parent) { return new TodayRoutinesHeader(done, total, parent); }));
    for (const Routine& routine : choice.ownRoutines) {
        const QString look = routineLook(state, routine);
        rows.append(Row{QStringLiteral("r:") + routine.id,
                        [look](QWidget* widget) { return widget->property("todayLook").toString() == look; },
                        [&state, routine, look](QWidget* parent) -> QWidget* {
                            auto* tile = new TodayRoutineTile(state, routine, false, parent);
                            tile->setProperty("todayLook", look);
                            return tile;
                        },
                        8});
    }
    if (choice.ownRoutines.isEmpty()) {
        rows.append(fixedTodayRow(QStringLiteral("routinesHint"), [](QWidget* parent) {
            return todayHintLabel(QStringLiteral("今天没有例行安排"), parent);
        }));
    }
    // Without a check-in state the three counts are passed as 0; whether that gives a strip is
    // decided by the text function, and an empty optional means no row.
    const std::optional<TodayTexts::CheckinStripText> strip = TodayTexts::checkinStrip(
        m_checkins ? int(m_checkins->todayPending().size()) : 0, m_checkins ? m_checkins->todayTotalCount() : 0,
        m_checkins ? int(m_checkins->goals().size()) : 0, state.checkinTabEnabled());
    if (strip) {
        // The trailing mark stands for the emphasis, so a strip whose text stays but whose
        // emphasis changes is still made anew. It is used for comparing and is not shown.
        const QString look = strip->text + (strip->emphasised ? u'!' : u' ');
        // The strip sits closer to the last row than the rows to each other.
        rows.append(Row{QStringLiteral("checkinStrip"),
                        [look](QWidget* widget) {
                            auto* shown = qobject_cast<TodayCheckinStrip*>(widget);
                            return shown && shown->text() + (shown->emphasised() ? u'!' : u' ') == look;
                        },
                        [this, strip](QWidget* parent) -> QWidget* {
                            auto* made = new TodayCheckinStrip(strip->text, strip->emphasised, parent);
                            connect(made, &TodayCheckinStrip::clicked, this, &TodayScreen::_openCheckin);
                            return made;
                        },
                        4});
    }
    m_routines->setRows(rows);
    // Needed even if the column was visible before: Qt hides a widget when `setParent` moves it.
    m_routines->show();
    m_routinesHeader = qobject_cast<TodayRoutinesHeader*>(m_routines->rowWidget(QStringLiteral("routinesHeader")));
    m_checkinStrip = qobject_cast<TodayCheckinStrip*>(m_routines->rowWidget(QStringLiteral("checkinStrip")));
    m_routineTiles.clear();
    for (const Routine& routine : choice.ownRoutines)
        m_routineTiles.append(qobject_cast<TodayRoutineTile*>(m_routines->rowWidget(QStringLiteral("r:") + routine.id)));
}

// Collects finished items, routines and check-ins under one header that opens and closes. The
// header's count covers all three kinds whether or not their rows are shown.
void TodayScreen::updateDone(const TodayChoice& choice)
{
    AppState& state = *m_state;
    QList<Routine> doneRoutines;
    // Pointers let one loop walk both lists without copying them. Own routines come before the
    // plans', and the rows below keep that order.
    for (const QList<Routine>* routines : {&choice.ownRoutines, &choice.planRoutines}) {
        for (const Routine& routine : *routines) {
            if (state.isRoutineDoneToday(routine.id))
                doneRoutines.append(routine);
        }
    }
    const int count = int(choice.doneItems.size() + doneRoutines.size() + choice.doneCheckins.size());
    m_doneTiles.clear();
    if (count == 0) {
        m_done->setRows({});
        m_done->hide();
        m_doneHeader = nullptr;
        return;
    }
    QList<Row> rows;
    // The closing sign is part of the comparison only: `-` for open, `+` for closed. It makes the
    // header anew when the section is toggled and the count is unchanged.
    const QString title = QStringLiteral("今天已完成 %1 项").arg(count) + (m_doneExpanded ? u'-' : u'+');
    rows.append(textTodayRow<TodayDoneHeader>(
        QStringLiteral("doneHeader"), title,
        [](TodayDoneHeader* header) { return header->title() + header->property("todayExpanded").toString(); },
        [this, count](QWidget* parent) -> QWidget* {
            auto* header = new TodayDoneHeader(count, m_doneExpanded, parent);
            // Must give the same sign as `title` above, or the header would fail its test at every
            // rebuild.
            header->setProperty("todayExpanded", m_doneExpanded ? QStringLiteral("-") : QStringLiteral("+"));
            connect(header, &TodayDoneHeader::toggled, this, [this] {
                m_doneExpanded = !m_doneExpanded;
                // `m_doneExpanded` is not in `Source` either, so the toggle has to ask for a
                // rebuild of the tab's own.
                requestOwnRebuild();
            });
            return header;
        }));
    if (m_doneExpanded) {
        QPointer<TodayScreen> self(this);
        for (const Item& item : choice.doneItems) {
            // The prefixes `di:`, `dr:` and `dc:` keep the three kinds apart in one column, even
            // if an item, a routine and a goal had equal ids.
            rows.append(Row{QStringLiteral("di:") + item.id,
                            [item](QWidget* widget) {
                                auto* tile = qobject_cast<TodayDoneItemTile*>(widget);
                                return tile && sameItem(tile->item(), item);
                            },
                            [self, item](QWidget* parent) -> QWidget* {
                                return new TodayDoneItemTile(
                                    item,
                                    [self](const Item& tapped) {
                                        if (self)
                                            self->_onCheckTap(tapped);
                                    },
                                    parent);
                            },
                            2});
        }
        for (const Routine& routine : std::as_const(doneRoutines)) {
            const QString look = routineLook(state, routine);
            rows.append(Row{QStringLiteral("dr:") + routine.id,
                            [look](QWidget* widget) { return widget->property("todayLook").toString() == look; },
                            [&state, routine, look](QWidget* parent) -> QWidget* {
                                auto* tile = new TodayDoneRoutineTile(state, routine, parent);
                                tile->setProperty("todayLook", look);
                                return tile;
                            },
                            2});
        }
        for (const CheckinGoal& goal : choice.doneCheckins) {
            rows.append(Row{QStringLiteral("dc:") + goal.id,
                            [goal](QWidget* widget) {
                                auto* tile = qobject_cast<TodayDoneCheckinTile*>(widget);
                                return tile && tile->goal() == goal;
                            },
                            [this, goal](QWidget* parent) -> QWidget* {
                                auto* tile = new TodayDoneCheckinTile(goal, parent);
                                connect(tile, &TodayDoneCheckinTile::clicked, this, &TodayScreen::_openCheckin);
                                return tile;
                            },
                            2});
        }
    }
    m_done->setRows(rows);
    m_done->show();
    m_doneHeader = qobject_cast<TodayDoneHeader*>(m_done->rowWidget(QStringLiteral("doneHeader")));
    for (const Item& item : choice.doneItems)
        m_doneTiles.append(m_done->rowWidget(QStringLiteral("di:") + item.id));
    for (const Routine& routine : std::as_const(doneRoutines))
        m_doneTiles.append(m_done->rowWidget(QStringLiteral("dr:") + routine.id));
    for (const CheckinGoal& goal : choice.doneCheckins)
        m_doneTiles.append(m_done->rowWidget(QStringLiteral("dc:") + goal.id));
}

// Each card goes through the same two steps: dropped if it is unwanted or its content is out of
// date, then made if it is wanted and absent. The order matters, as a stale card is replaced in
// one pass because dropping it empties its pointer.
void TodayScreen::updateCards(const TodayChoice& choice, bool allDone, bool whole)
{
    AppState& state = *m_state;
    const QString quote = state.lifeCardQuote();
    // The all-done card, kept while it would read the same.
    const QString headline = QStringLiteral("今天全部完成，%1 件事都做到了").arg(choice.counts.done);
    // The headline built above has to equal the one the card composes from the count. The quote is
    // compared in its `todayQuoted` form, the form in which the cards report it.
    if (m_allDone && (!allDone || m_allDone->headline() != headline || m_allDone->quoteText() != todayQuoted(quote)))
        dropTodayCard(m_allDone);
    if (allDone && !m_allDone) {
        m_allDone = new TodayAllDoneCard(choice.counts.done, quote, m_main);
        ++m_cardsMade;
        connect(m_allDone, &TodayAllDoneCard::clicked, this, [this] { pushTodayPage(this, AppPages::review()); });
    }
    // The shared lists' strip.
    SharedTodayStrip* strip = SharedTodayStrip::make(appObjects().sharedListState, LogicalDay::today());
    auto* shownStrip = qobject_cast<SharedTodayStrip*>(m_sharedStrip.data());
    // The list id is compared besides the text, since two strips can read alike and still belong
    // to different lists.
    if (shownStrip && (!strip || shownStrip->text() != strip->text() ||
                       shownStrip->singleListId() != strip->singleListId())) {
        dropTodayCard(m_sharedStrip);
        shownStrip = nullptr;
    }
    if (strip && shownStrip) {
        // The strip on screen already shows the same. The new one has no parent to delete it, and
        // no handler of its own can be running, so a plain `delete` will do.
        delete strip;
    } else if (strip) {
        // From here `m_main` owns the strip.
        strip->setParent(m_main);
        m_sharedStrip = strip;
        ++m_cardsMade;
    }
    // The quote under the sections, unless all is done.
    const bool quoteShown = !allDone && whole;
    if (m_quote && (!quoteShown || m_quote->text() != todayQuoted(quote)))
        dropTodayCard(m_quote);
    if (quoteShown && !m_quote) {
        m_quote = new TodayQuoteFooter(quote, m_main);
        ++m_cardsMade;
        connect(m_quote, &TodayQuoteFooter::clicked, this, [this] {
            // The click comes long after this call, when the state may be gone; the weak pointer
            // is therefore asked again instead of capturing `state`.
            if (m_state)
                (void)showLifeQuotesEditorSheet(this, *m_state);
        });
    }
}

// Done and focus counts are read at each call, the two costly figures through `m_statsRead`. The
// card is replaced only if one of the four texts differs.
void TodayScreen::updateStats(const TodayChoice& choice)
{
    AppState& state = *m_state;
    const int done = choice.doneTodayCount;
    const int focus = state.todayFocusCount();
    // The streak and the overdue count each pass over every item: read again only when the items, the day or
    // the minute moved on.
    const StatsSource source{state.itemsRevision(), LogicalDay::today(), LogicalDay::dayStartMinute(),
                             clockNow().toMSecsSinceEpoch() / 60'000};
    if (!m_statsRead || m_statsRead->first != source)
        m_statsRead = std::pair{source, std::pair{state.currentStreak(), state.overdueCount()}};
    const auto [streak, overdue] = m_statsRead->second;
    // The order and the day suffix have to match what `TodayStatsCard::values` returns, or the
    // card would be made anew at every call.
    const QStringList values{QString::number(done), QString::number(focus), QString::number(streak) + u'天',
                             QString::number(overdue)};
    if (m_stats && m_stats->values() == values)
        return;
    dropTodayCard(m_stats);
    m_stats = new TodayStatsCard(done, focus, streak, overdue, m_side);
    ++m_cardsMade;
}

// Only the card goes. `m_statsRead` stays, so a card made again later can use the figures already
// read if their source is still the same.
void TodayScreen::dropStats()
{
    dropTodayCard(m_stats);
}
