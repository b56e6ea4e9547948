/*
 * Pins the single-value settings of StorageService: the defaults for absent or unreadable values,
 * and the exact key and form that a save writes. Tests plant raw values beneath the service
 * through f.sqlite or putText, read them back through the service, and check saves through
 * f.prefs. Keys come in three shapes: bare, prefixed with "u:u1:" once setOwner has finished, or
 * suffixed with an owner passed as an argument. The AI key also moves from the preferences to the
 * secure store, and failure switches on the fakes show what remains when a step of that move
 * cannot finish.
 */
#include "fakes/log_capture.h"
#include "storage_fixture.h"
#include "test_registry.h"

// Every test slot creates its own StorageFixture, and the data-driven ones create one per row, so
// expectations can assume that only the values planted in that slot are present.
class TstStorageKeys : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithNothingStored()
    {
        StorageFixture f;
        StorageService& s = f.service;
        QCOMPARE(s.loadDigestEnabled(), true);
        QCOMPARE(s.loadDigestMinutes(), 480);
        QCOMPARE(s.loadCheckinTabEnabled(), true);
        QCOMPARE(s.loadCheckinHaptics(), true);
        QCOMPARE(s.loadCheckinDoneCollapsed(), false);
        QCOMPARE(s.loadLifeDiscCollapsed(), false);
        QCOMPARE(s.loadThemeMode(), ThemeMode::system);
        // These settings come back as nullopt and not as a built-in choice, so a caller can tell
        // "never set" from a stored value.
        QCOMPARE(s.loadThemePackId(), std::nullopt);
        QCOMPARE(s.loadCheckinDaysStyle(), std::nullopt);
        QCOMPARE(s.loadCheckinCelebrationLevel(), std::nullopt);
        QCOMPARE(s.loadLifeExpectancyYears(), 78);
        QCOMPARE(s.loadWishPlanEnabled(), false);
        QCOMPARE(s.loadTrashSettings(), TrashSettings{});
        QCOMPARE(s.loadLastSyncCursor(), std::nullopt);
        QCOMPARE(s.loadLastSyncedAt(), std::nullopt);
        QCOMPARE(s.loadDataOwner(), QStringLiteral("local"));
        QCOMPARE(s.isSeeded(), false);
        QCOMPARE(s.loadLifeQuotes(), std::nullopt);
        QCOMPARE(s.loadLifeCustomQuote(), QString());
        QCOMPARE(s.loadLifeBirthDate(), std::nullopt);
        QCOMPARE(s.loadRoutineCheckins(), QStringList());
        QVERIFY(s.loadRoutineCheckinTimes().isEmpty());
        QVERIFY(s.loadRoutineCheckinSync().isEmpty());
        QCOMPARE(s.loadPendingPurges(), QStringList());
        QCOMPARE(s.loadSampleIds(), QStringList());
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(s.loadDayStart(QStringLiteral("u1")), (DayStart{0, 0}));
        QCOMPARE(s.loadCheckinFeedSeenAt(QStringLiteral("u1")), QString());
        QCOMPARE(s.loadSharedCache(QStringLiteral("u1")), std::nullopt);
        QCOMPARE(s.loadSharedPending(QStringLiteral("u1")), std::nullopt);
        // The AI config arrives as an asynchronous outcome, unlike the plain loads above, so it
        // has to be awaited before its value is read.
        const auto ai = waitOutcome(s.loadAiConfig());
        QCOMPARE(*ai.value, AiConfig{});
    }

    void valuesRoundTripUnderTheirKeys()
    {
        StorageFixture f;
        StorageService& s = f.service;
        // Must finish before the saves: it decides the prefix of the trash and birth date keys
        // checked below. The digest, theme, style and celebration keys stay bare even with an
        // owner set.
        QVERIFY(!waitOutcome(s.setOwner(QStringLiteral("u1"))).failed());
        s.saveDigestMinutes(1290);
        s.saveThemeMode(ThemeMode::dark);
        s.saveCheckinDaysStyle(CheckinDaysStyle::both);
        s.saveCheckinCelebrationLevel(CheckinCelebrationLevel::milestonesOnly);
        s.saveTrashSettings(90, true);
        // The repeated "item:a" is stored once, and the first occurrence keeps its place.
        s.savePendingPurges({"item:a", "routine:b", "item:a"});
        // Too large for 32 bits, so a cursor narrowed to int anywhere on the way would not come
        // back equal.
        s.saveLastSyncCursor(123456789012LL);
        const DateTime syncedAt = DateTime::local(QDate(2025, 3, 1), QTime(9, 30, 1, 5));
        s.saveLastSyncedAt(syncedAt);
        // Only the date counts: 15:00 is dropped and the value loads as midnight.
        s.saveLifeBirthDate(DateTime::local(QDate(1990, 5, 20), QTime(15, 0)));
        // The effective minute comes first and the chosen setting last, with the owner between
        // them. Distinct values, 120 and 90, expose a mix-up of the two.
        s.saveDayStart(120, QStringLiteral("u1"), 90);
        s.saveRoutineCheckinTimes({{"2025-03-01|r1", "2025-03-01T07:00:00.000"}});

        // Reads the raw keys because a save and load through the service would still agree after a
        // key or enum text was renamed, while values already stored under the old name would no
        // longer be found.
        QCOMPARE(f.prefs.integer(QStringLiteral("digest_minutes_v1")), 1290);
        QCOMPARE(f.prefs.text(QStringLiteral("theme_mode_v1")), QStringLiteral("dark"));
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_days_style_v1")), QStringLiteral("both"));
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_celebration_level_v1")), QStringLiteral("milestonesOnly"));
        QCOMPARE(f.storedJson(QStringLiteral("u:u1:trash_settings_v1")).object(),
                 QJsonObject({{"days", 90}, {"dirty", true}}));
        QCOMPARE(f.prefs.integer(QStringLiteral("day_start_minute_v1:u1:effective")), 120);
        QCOMPARE(f.prefs.integer(QStringLiteral("day_start_minute_v1:u1:setting")), 90);

        QCOMPARE(s.loadDigestMinutes(), 1290);
        QCOMPARE(s.loadThemeMode(), ThemeMode::dark);
        QCOMPARE(s.loadCheckinDaysStyle(), CheckinDaysStyle::both);
        QCOMPARE(s.loadCheckinCelebrationLevel(), CheckinCelebrationLevel::milestonesOnly);
        QCOMPARE(s.loadTrashSettings(), (TrashSettings{90, true}));
        QCOMPARE(s.loadPendingPurges(), QStringList({"item:a", "routine:b"}));
        QCOMPARE(s.loadLastSyncCursor(), 123456789012LL);
        QCOMPARE(s.loadLastSyncedAt()->toIsoString(), syncedAt.toIsoString());
        QCOMPARE(s.loadLifeBirthDate()->toIsoString(), QStringLiteral("1990-05-20T00:00:00.000"));
        QCOMPARE(s.loadDayStart(QStringLiteral("u1")), (DayStart{120, 90}));
        QCOMPARE(s.loadRoutineCheckinTimes().value("2025-03-01|r1"), QStringLiteral("2025-03-01T07:00:00.000"));

        s.saveLifeBirthDate(std::nullopt);
        QVERIFY(!f.prefs.contains(QStringLiteral("u:u1:life_birth_date_v1")));
        // Unlike the birth date, clearing the days keeps the key, since the object also carries
        // the dirty flag. The check is for an explicit null: a missing field would read as
        // Undefined and not match.
        s.saveTrashSettings(std::nullopt, false);
        QCOMPARE(f.storedJson(QStringLiteral("u:u1:trash_settings_v1")).object().value("days"),
                 QJsonValue(QJsonValue::Null));
    }

    void badValuesBecomeDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<PrefValue>("stored");
        // Stored enum texts are matched with case, so "Dark" is as unknown as any other word.
        QTest::addRow("theme mode in other case") << "theme_mode_v1" << PrefValue(QStringLiteral("Dark"));
        QTest::addRow("theme mode of wrong kind") << "theme_mode_v1" << PrefValue(qint64(1));
        QTest::addRow("digest minutes as text") << "digest_minutes_v1" << PrefValue(QStringLiteral("480"));
        // Read as a flag, 0 would switch the digest off. The expected true shows that integers are
        // not converted.
        QTest::addRow("digest flag as integer") << "digest_enabled_v1" << PrefValue(qint64(0));
        QTest::addRow("days style unknown") << "checkin_days_style_v1" << PrefValue(QStringLiteral("weekly"));
        // Not truncated to 90: a value of the wrong kind gives the default 78. Contrast this with
        // the days inside the trash settings object, where a fraction is cut.
        QTest::addRow("expectancy as double") << "life_expectancy_years_v1" << PrefValue(90.5);
        QTest::addRow("synced at unparsable") << "last_synced_at_v1" << PrefValue(QStringLiteral("yesterday"));
        // Month 13 must be rejected and not rolled over into the next year.
        QTest::addRow("birth date unparsable") << "life_birth_date_v1" << PrefValue(QStringLiteral("1990-13-01"));
        QTest::addRow("cursor as text") << "last_sync_cursor_v1" << PrefValue(QStringLiteral("12"));
        QTest::addRow("owner blank") << "data_owner_v1" << PrefValue(QStringLiteral("   "));
        QTest::addRow("times not an object") << "routine_checkin_times_v1" << PrefValue(QStringLiteral("[1]"));
        QTest::addRow("sync states not json") << "routine_checkin_sync_v1" << PrefValue(QStringLiteral("{"));
        QTest::addRow("seeded as text") << "seeded_v1" << PrefValue(QStringLiteral("true"));
    }
    // Each row damages one key but checks the whole set of loads, so it also shows that a bad
    // value does not disturb its neighbours or make another load throw.
    void badValuesBecomeDefaults()
    {
        QFETCH(QString, key);
        QFETCH(PrefValue, stored);
        StorageFixture f;
        // Written straight to the store because the service's typed savers could not produce a
        // value of the wrong kind. No owner is set, so the bare keys of the rows are the ones
        // read.
        f.sqlite->setValue(key, stored);
        StorageService& s = f.service;
        QCOMPARE(s.loadThemeMode(), ThemeMode::system);
        QCOMPARE(s.loadDigestMinutes(), 480);
        QCOMPARE(s.loadDigestEnabled(), true);
        QCOMPARE(s.loadCheckinDaysStyle(), std::nullopt);
        QCOMPARE(s.loadLifeExpectancyYears(), 78);
        QCOMPARE(s.loadLastSyncedAt(), std::nullopt);
        QCOMPARE(s.loadLifeBirthDate(), std::nullopt);
        QCOMPARE(s.loadLastSyncCursor(), std::nullopt);
        QCOMPARE(s.loadDataOwner(), QStringLiteral("local"));
        QVERIFY(s.loadRoutineCheckinTimes().isEmpty());
        QVERIFY(s.loadRoutineCheckinSync().isEmpty());
        QCOMPARE(s.isSeeded(), false);
    }

    void trashSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<int>>("days");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("logged");
        // 30.7 is cut to 30, and "yes" is not the boolean true, so dirty is false. Neither counts
        // as damage, hence no warning.
        QTest::addRow("fraction truncated, dirty only when true")
            << R"({"days": 30.7, "dirty": "yes"})" << std::optional<int>(30) << false << false;
        // Null days is a regular value that means never clearing, so it loads silently and dirty
        // is kept.
        QTest::addRow("null days") << R"({"days": null, "dirty": true})" << std::optional<int>() << true << false;
        QTest::addRow("array") << "[]" << std::optional<int>() << false << true;
        // Text in place of a number rejects the whole object: dirty falls back to false although
        // true was stored. The fallback has no days, so unreadable settings never lead to
        // clearing.
        QTest::addRow("days of another kind")
            << R"({"days": "30", "dirty": true})" << std::optional<int>() << false << true;
        QTest::addRow("not json") << "{days" << std::optional<int>() << false << true;
    }
    void trashSettings()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<int>, days);
        QFETCH(bool, dirty);
        QFETCH(bool, logged);
        StorageFixture f;
        f.putText(QStringLiteral("trash_settings_v1"), stored);
        LogCapture log("plindo.storage");
        QCOMPARE(f.service.loadTrashSettings(), (TrashSettings{days, dirty}));
        QCOMPARE(log.linesStartingWith(QStringLiteral("读取回收站设置失败，按从不清理处理：")).size(), logged ? 1 : 0);
    }

    // Both maps are filtered entry by entry, so one bad record does not cost the others. Text that
    // is not a JSON object at all yields an empty map instead, as badValuesBecomeDefaults shows.
    void checkinSyncStatesSkipUnreadableEntries()
    {
        StorageFixture f;
        // An object whose "u" is "never" and a bare 5 are each dropped, which leaves only the 1
        // March entry.
        f.putText(QStringLiteral("routine_checkin_sync_v1"),
                  QStringLiteral(R"({"2025-03-01|r1": {"u": "2025-03-01T08:00:00.000", "x": true},)"
                                 R"("2025-03-02|r1": {"u": "never"}, "2025-03-03|r1": 5})"));
        f.putText(QStringLiteral("routine_checkin_times_v1"),
                  QStringLiteral(R"({"2025-03-01|r1": "2025-03-01T08:00:00.000", "2025-03-02|r1": 7})"));
        const auto states = f.service.loadRoutineCheckinSync();
        QCOMPARE(states.keys(), QStringList({"2025-03-01|r1"}));
        QVERIFY(states.first().dirty);
        QCOMPARE(f.service.loadRoutineCheckinTimes().keys(), QStringList({"2025-03-01|r1"}));
    }

    void quoteList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QStringList>>("loaded");
        QTest::addColumn<bool>("logged");
        QTest::addRow("texts trimmed, others dropped")
            << R"(["  ", " a ", 5])" << std::optional<QStringList>(QStringList{"a"}) << false;
        // When trimming leaves no text, the result is nullopt and not an empty list, so callers
        // have a single case that stands for the built-in quotes.
        QTest::addRow("only blanks") << R"(["  ", ""])" << std::optional<QStringList>() << false;
        // Well-formed JSON of another shape falls back silently. Only text that fails to parse is
        // logged.
        QTest::addRow("not a list") << R"({"a": 1})" << std::optional<QStringList>() << false;
        QTest::addRow("not json") << "[\"a\"" << std::optional<QStringList>() << true;
    }
    void quoteList()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QStringList>, loaded);
        QFETCH(bool, logged);
        StorageFixture f;
        f.putText(QStringLiteral("life_quotes_v1"), stored);
        LogCapture log("plindo.storage");
        QCOMPARE(f.service.loadLifeQuotes(), loaded);
        QCOMPARE(log.linesStartingWith(QStringLiteral("寄语库解析失败，回落内置：")).size(), logged ? 1 : 0);
    }

    void savingQuotesAndTheLegacyQuote()
    {
        StorageFixture f;
        StorageService& s = f.service;
        // The list is stored exactly as given, spaces included. Trimming belongs to the load, as
        // the rows of quoteList show.
        s.saveLifeQuotes(QStringList{" 一 ", "二"});
        QCOMPARE(f.storedJson(QStringLiteral("life_quotes_v1")).array(), QJsonArray({" 一 ", "二"}));
        // An empty list removes the key, which brings the load back to nullopt.
        s.saveLifeQuotes(QStringList{});
        QVERIFY(!f.prefs.contains(QStringLiteral("life_quotes_v1")));
        QCOMPARE(s.loadLifeQuotes(), std::nullopt);

        s.saveLifeCustomQuote(QStringLiteral("  自己的话 "));
        QCOMPARE(s.loadLifeCustomQuote(), QStringLiteral("自己的话"));
        // Nothing remains after trimming, so the save removes the key just as an empty list does.
        s.saveLifeCustomQuote(QStringLiteral("   "));
        QVERIFY(!f.prefs.contains(QStringLiteral("life_custom_quote_v1")));
        // False is stored explicitly and not treated as a removal. A missing key would read as
        // nullopt and fail the comparison.
        s.saveLifePinCustomQuote(false);
        QCOMPARE(f.prefs.boolean(QStringLiteral("life_pin_custom_quote_v1")), false);
    }

    void dayStartSettingFallsBackToTheEffectiveValue()
    {
        StorageFixture f;
        // Plants the effective minute alone, so the missing setting takes the same 120. An owner
        // with neither key gets zero for both.
        f.sqlite->setInt(QStringLiteral("day_start_minute_v1:u1:effective"), 120);
        QCOMPARE(f.service.loadDayStart(QStringLiteral("u1")), (DayStart{120, 120}));
        QCOMPARE(f.service.loadDayStart(QStringLiteral("u2")), (DayStart{0, 0}));
    }

    void ownerSuffixedTextsAreKeptUnchanged()
    {
        StorageFixture f;
        StorageService& s = f.service;
        // "{cache}" is not valid JSON, so its unchanged return shows that the service treats this
        // text as opaque and does not parse it.
        s.saveSharedCache(QStringLiteral("u1"), QStringLiteral("{cache}"));
        s.saveSharedPending(QStringLiteral("u1"), QStringLiteral(""));
        // Here the owner is the last argument, while the shared saves take it first. All of them
        // are strings, so a swapped pair would still compile and end up under the wrong key.
        s.saveCheckinFeedSeenAt(QStringLiteral("2025-03-01T08:00:00.000"), QStringLiteral("u1"));
        QCOMPARE(f.prefs.text(QStringLiteral("shared_cache_v1:u1")), QStringLiteral("{cache}"));
        QCOMPARE(s.loadSharedCache(QStringLiteral("u1")), QStringLiteral("{cache}"));
        QCOMPARE(s.loadSharedPending(QStringLiteral("u1")), QString(""));
        QCOMPARE(s.loadSharedCache(QStringLiteral("u2")), std::nullopt);
        QCOMPARE(f.prefs.text(QStringLiteral("checkin_feed_seen_v1:u1")), QStringLiteral("2025-03-01T08:00:00.000"));
    }

    void aiKeyLeavesThePreferencesForTheSecureStore()
    {
        StorageFixture f;
        StorageService& s = f.service;
        QVERIFY(!waitOutcome(s.setOwner(QStringLiteral("u1"))).failed());
        // Plants the secret where the load has to find it before moving it: in the preferences,
        // under the owner's prefix.
        f.sqlite->setText(QStringLiteral("u:u1:ai_api_key_v1"), QStringLiteral("sk-old"));
        f.sqlite->setText(QStringLiteral("u:u1:ai_base_url_v1"), QStringLiteral("https://ai.example"));

        // This load returns the key and moves it in the same call: it ends up in the secure store
        // and its preferences copy is gone.
        const AiConfig first = *waitOutcome(s.loadAiConfig()).value;
        QCOMPARE(first, (AiConfig{"https://ai.example", "sk-old", ""}));
        QCOMPARE(f.secure.valueOf(QStringLiteral("u:u1:ai_api_key_v1")), QStringLiteral("sk-old"));
        QVERIFY(!f.prefs.contains(QStringLiteral("u:u1:ai_api_key_v1")));
        // The preferences copy no longer exists, so this second load can only be served from the
        // secure store.
        QCOMPARE(waitOutcome(s.loadAiConfig()).value->apiKey, QStringLiteral("sk-old"));

        // A save splits the config: the key goes to the secure store, the base URL and model to
        // the preferences.
        QVERIFY(!waitOutcome(s.saveAiConfig({"", "sk-new", "model-x"})).failed());
        QCOMPARE(f.secure.valueOf(QStringLiteral("u:u1:ai_api_key_v1")), QStringLiteral("sk-new"));
        QCOMPARE(f.prefs.text(QStringLiteral("u:u1:ai_base_url_v1")), QString(""));
        QCOMPARE(f.prefs.text(QStringLiteral("u:u1:ai_model_v1")), QStringLiteral("model-x"));

        // An empty key deletes the secret and still drops a preferences copy.
        f.sqlite->setText(QStringLiteral("u:u1:ai_api_key_v1"), QStringLiteral("stray"));
        QVERIFY(!waitOutcome(s.saveAiConfig({})).failed());
        QVERIFY(!f.secure.contains(QStringLiteral("u:u1:ai_api_key_v1")));
        QVERIFY(!f.prefs.contains(QStringLiteral("u:u1:ai_api_key_v1")));
    }

    void aiKeyWithALockedKeyring()
    {
        StorageFixture f;
        StorageService& s = f.service;
        // The secret has to be written before the failure switches go on, or this setup step would
        // fail itself.
        QVERIFY(!waitOutcome(f.secure.write(QStringLiteral("ai_api_key_v1"), QStringLiteral("sk-kept"))).failed());
        f.secure.failReads = true;
        f.secure.failWrites = true;
        // Unreadable counts as unset for this load, and the secret survives it.
        QCOMPARE(waitOutcome(s.loadAiConfig()).value->apiKey, QString());
        QCOMPARE(f.secure.valueOf(QStringLiteral("ai_api_key_v1")), QStringLiteral("sk-kept"));
        // A failing secure write fails the save after the plain settings were stored.
        const auto save = waitOutcome(s.saveAiConfig({"https://x.example", "sk-new", "m"}));
        // The save is not atomic: the outcome reports failure, yet the new model name is already
        // in the preferences.
        QVERIFY(save.failed());
        QCOMPARE(f.prefs.text(QStringLiteral("ai_model_v1")), QStringLiteral("m"));
        // A preferences copy that cannot be moved is used and left in place for a later load.
        f.secure.failReads = false;
        // Empties the secure store so that the next load finds no key there and turns to the
        // preferences. failWrites is still on, and this removal succeeds regardless.
        QVERIFY(!waitOutcome(f.secure.remove(QStringLiteral("ai_api_key_v1"))).failed());
        f.sqlite->setText(QStringLiteral("ai_api_key_v1"), QStringLiteral("sk-legacy"));
        // Reading works again but the write into the secure store does not, so the move stops
        // before the preferences copy is deleted and the only copy of the key is kept.
        QCOMPARE(waitOutcome(s.loadAiConfig()).value->apiKey, QStringLiteral("sk-legacy"));
        QCOMPARE(f.prefs.text(QStringLiteral("ai_api_key_v1")), QStringLiteral("sk-legacy"));
    }

    void singleValueSavesReportStoreFailures()
    {
        StorageFixture f;
        f.failing.failingKeys.insert(QStringLiteral("digest_minutes_v1"));
        // A plain save reports failure by throwing at the call, not through an awaited outcome
        // like the AI config.
        QVERIFY_THROWS_EXCEPTION(StorageError, f.service.saveDigestMinutes(600));
        // The rejected 600 must not linger in memory: the load still gives the default.
        QCOMPARE(f.service.loadDigestMinutes(), 480);
    }
};

PLINDO_TEST(TstStorageKeys)
#include "tst_storage_keys.moc"
