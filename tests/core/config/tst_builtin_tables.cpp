/*
 * Pins the built-in avatar presets, life goal templates, daily quotes and service address helpers
 * to values written out by hand, so an accidental edit of a table shows up as a failing row.
 * Lookups are tested from both sides: a known key must give its entry, and a malformed or unknown
 * one must give an empty optional. In the lookup rows an empty expected text stands for "no
 * entry", so one test body covers both outcomes. The tests share no state and can run in any
 * order.
 */
#include "config/app_config.h"
#include "config/avatar_presets.h"
#include "config/life_goal_templates.h"
#include "config/life_quotes.h"
#include "test_registry.h"

#include <QHash>
#include <QSet>
#include <QTest>

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it runs first and fills the rows that the slot without the suffix then goes through one by
// one.
class TstBuiltinTables : public QObject {
    Q_OBJECT
private slots:
    void avatarPresetsHaveUniqueIdsAndOpaqueColours()
    {
        // The size and the two end entries are pinned as well as the rules below, so adding a
        // preset or moving the first or last one means changing this test too.
        const auto& all = AvatarPresets::all();
        QCOMPARE(all.size(), 22);
        QCOMPARE(all.first().id, QStringLiteral("seed"));
        QCOMPARE(all.last().id, QStringLiteral("spark"));
        QSet<QString> ids;
        for (const AvatarPreset& preset : all) {
            ids.insert(preset.id);
            QVERIFY2(!preset.emoji.isEmpty() && !preset.label.isEmpty(), qPrintable(preset.id));
            // The colour is ARGB with alpha in the top byte: 0xFFFF8A65 >> 24 leaves 0xFF, fully
            // opaque. A value written without its alpha, such as 0x00FF8A65, would leave 0 and
            // fail under its preset's id.
            QVERIFY2((preset.color >> 24) == 0xFF, qPrintable(preset.id));
        }
        // A set keeps one copy of equal ids, so a repeated id makes it smaller than the list.
        QCOMPARE(ids.size(), all.size());
    }

    // The lookup is exact: "Fox" and " fox" must both miss although "fox" exists, so neither case
    // nor surrounding blanks are forgiven.
    void avatarById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label"); // "" when no preset
        QTest::addRow("fox") << "fox"
                             << "狐狸";
        QTest::addRow("sun with selector") << "sun"
                                           << "太阳";
        QTest::addRow("capital letter") << "Fox"
                                        << "";
        QTest::addRow("empty") << ""
                               << "";
        // A null QString differs from an empty one in isNull() but not in isEmpty(), so both get a
        // row.
        QTest::addRow("null") << QString() << "";
        QTest::addRow("unknown") << "dragon"
                                 << "";
        QTest::addRow("blank around") << " fox"
                                      << "";
    }
    void avatarById()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        const auto preset = AvatarPresets::byId(id);
        QCOMPARE(preset.has_value(), !label.isEmpty());
        // A miss leaves nothing to dereference; the line above has already checked that a miss was
        // expected.
        if (preset)
            QCOMPARE(preset->label, label);
    }

    void avatarFoxPreset()
    {
        const auto fox = AvatarPresets::byId(QStringLiteral("fox"));
        QVERIFY(fox);
        QCOMPARE(fox->emoji, QStringLiteral("🦊"));
        QCOMPARE(fox->color, 0xFFFF8A65u);
        // This emoji is two code points: U+26F0 and the invisible variation selector U+FE0F, which
        // asks for the colour form. Written as escapes, the selector can't get lost unseen in an
        // editor.
        QCOMPARE(AvatarPresets::byId(QStringLiteral("mountain"))->emoji, QStringLiteral("\u26F0\uFE0F"));
    }

    // Walks the whole table once and checks it in two ways, by theme and by item category. Both
    // add up to the same total: 22+22+20+20+18+20+20 = 142 and 22+39+20+20+10+11+20 = 142. Moving
    // an item to another category shifts two of the counts below but no theme size.
    void lifeGoalTemplatesByTheme()
    {
        QStringList ids;
        QList<int> sizes;
        QHash<LifeGoalCategory, int> perCategory;
        for (const LifeGoalTemplateTheme& theme : kLifeGoalTemplates) {
            ids << theme.id;
            sizes << int(theme.items.size());
            for (const LifeGoalTemplateItem& item : theme.items)
                ++perCategory[item.category];
        }
        // The order counts here too, because ids and sizes are gathered in table order and
        // compared as lists.
        QCOMPARE(ids, (QStringList{"travel", "challenge", "family", "life", "learning", "career", "health"}));
        QCOMPARE(sizes, (QList<int>{22, 22, 20, 20, 18, 20, 20}));
        QCOMPARE(kLifeGoalTemplateCount, 142);
        // The items marked with a category of their own inside a theme of another.
        QCOMPARE(perCategory.value(LifeGoalCategory::travel), 22);
        QCOMPARE(perCategory.value(LifeGoalCategory::experience), 39);
        QCOMPARE(perCategory.value(LifeGoalCategory::family), 20);
        // The learning theme has 18 items but the category 20, so at least two learning items sit
        // in other themes; "challenge:5" is one of them.
        QCOMPARE(perCategory.value(LifeGoalCategory::learning), 20);
        QCOMPARE(perCategory.value(LifeGoalCategory::career), 10);
        QCOMPARE(perCategory.value(LifeGoalCategory::wealth), 11);
        QCOMPARE(perCategory.value(LifeGoalCategory::health), 20);
        // value() gives 0 for a category that was never counted, so no entry is needed for this to
        // hold.
        QCOMPARE(perCategory.value(LifeGoalCategory::other), 0);
    }

    // A key is a theme id, a colon and an index from 0 within that theme. With 20 health items
    // "health:19" is the last, and with 22 travel items "travel:22" is the first index past the
    // end.
    void lifeGoalTemplateByKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title"); // "" when the key names nothing
        QTest::addColumn<LifeGoalCategory>("category");
        QTest::addRow("first") << "travel:0"
                               << "看一次极光" << LifeGoalCategory::travel;
        QTest::addRow("last") << "health:19"
                              << "无手机晚餐坚持一个月" << LifeGoalCategory::health;
        QTest::addRow("marked learning") << "challenge:5"
                                         << "考下一直想考的证书" << LifeGoalCategory::learning;
        QTest::addRow("marked wealth") << "career:2"
                                       << "存下第一个 10 万" << LifeGoalCategory::wealth;
        // In the rows from here on the category is only a filler: the test compares it just when
        // an item was found.
        QTest::addRow("past the end") << "travel:22"
                                      << "" << LifeGoalCategory::other;
        QTest::addRow("negative") << "travel:-1"
                                  << "" << LifeGoalCategory::other;
        QTest::addRow("no index") << "travel"
                                  << "" << LifeGoalCategory::other;
        QTest::addRow("bad index") << "travel:x"
                                   << "" << LifeGoalCategory::other;
        QTest::addRow("unknown theme") << "sports:0"
                                       << "" << LifeGoalCategory::other;
    }
    void lifeGoalTemplateByKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(LifeGoalCategory, category);
        // The leading :: is needed. Inside the class the plain name finds this test slot, which
        // hides the free function of the same name.
        const auto item = ::lifeGoalTemplateByKey(key);
        QCOMPARE(item.has_value(), !title.isEmpty());
        if (item) {
            QCOMPARE(item->title, title);
            QCOMPARE(item->category, category);
        }
        // The opposite direction, building a key from theme and index, doesn't depend on the row
        // and is simply checked again with each one.
        QCOMPARE(lifeGoalTemplateKey(QStringLiteral("travel"), 3), QStringLiteral("travel:3"));
    }

    // The pick depends on the date alone: the first and the last second of 7 March give the same
    // index. It is no running day count either, since 31 December gives 15 and the next day 5,
    // where a count over 16 quotes would wrap to 0.
    void quoteForDay_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<int>("index");
        QTest::addRow("7 March 2025 morning") << QDateTime(QDate(2025, 3, 7), QTime(0, 0)) << 3;
        QTest::addRow("7 March 2025 late") << QDateTime(QDate(2025, 3, 7), QTime(23, 59, 59)) << 3;
        QTest::addRow("6 March 2025") << QDateTime(QDate(2025, 3, 6), QTime(12, 0)) << 2;
        QTest::addRow("1 January 2026") << QDateTime(QDate(2026, 1, 1), QTime(8, 0)) << 5;
        QTest::addRow("31 December 2025") << QDateTime(QDate(2025, 12, 31), QTime(8, 0)) << 15;
        // 16:30 UTC on the 6th is already the 7th here.
        QTest::addRow("utc instant counts its local date") << QDateTime(QDate(2025, 3, 6), QTime(16, 30), Qt::UTC) << 3;
    }
    void quoteForDay()
    {
        QFETCH(QDateTime, moment);
        QFETCH(int, index);
        const QStringList& quotes = LifeQuotes::builtIn();
        // Sixteen quotes make 0 to 15 the valid indexes, so this check also keeps at(index) below
        // within range.
        QCOMPARE(quotes.size(), 16);
        QCOMPARE(LifeQuotes::pickForDay(quotes, DateTime(moment)), quotes.at(index));
    }

    void quoteForDayOfShortLists()
    {
        const DateTime day = DateTime::local(QDate(2025, 3, 7));
        // With no quotes there is nothing to pick, and the answer is an empty string.
        QCOMPARE(LifeQuotes::pickForDay({}, day), QString());
        const QStringList one{QStringLiteral("只此一句")};
        // Six days a week apart, offsets 0 to 35, must all land on the only entry.
        for (int offset = 0; offset < 40; offset += 7)
            QCOMPARE(LifeQuotes::pickForDay(one, day.addDays(offset)), one.first());
        // Far dates overflow the 64-bit hash; the pick must still land inside the list.
        const QStringList three{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
        // Only membership is checked, not which quote comes out. A remainder of a negative number
        // is negative in C++, so a wrapped hash could otherwise point before the first entry.
        QVERIFY(three.contains(LifeQuotes::pickForDay(three, DateTime::local(QDate(9999999, 12, 31)))));
    }

    void shortLinksUseTheHostOnly_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("site");
        QTest::addRow("https host") << "https://plindo.example.cn"
                                    << "plindo.example.cn";
        QTest::addRow("port dropped") << "http://127.0.0.1:8787"
                                      << "127.0.0.1";
        QTest::addRow("path dropped") << "https://api.example.cn/v1/"
                                      << "api.example.cn";
    }
    void shortLinksUseTheHostOnly()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, site);
        QCOMPARE(AppConfig::officialSiteShort(baseUrl), site);
        QCOMPARE(AppConfig::downloadShortUrl(baseUrl), site + QStringLiteral("/dl"));
    }

    // Called without an argument, the helpers use the built-in address. Its value is left open
    // here; only its form is checked, since a trailing slash would double up once a path starting
    // with a slash is appended.
    void builtInBaseUrlHasNoTrailingSlash()
    {
        const QString url = AppConfig::serviceBaseUrl();
        QVERIFY(!url.endsWith(QLatin1Char('/')));
        QVERIFY(!AppConfig::officialSiteShort().isEmpty());
        QVERIFY(AppConfig::downloadShortUrl().endsWith(QStringLiteral("/dl")));
    }
};

// Registration follows the class, and so does the moc include after it: a Q_OBJECT class defined
// in a .cpp needs its generated code included in that same file.
PLINDO_TEST(TstBuiltinTables)
#include "tst_builtin_tables.moc"
