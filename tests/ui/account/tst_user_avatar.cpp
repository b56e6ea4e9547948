/*
 * Tests the user badge in three layers: the rules that pick its letter, emoji and colours, the
 * size at which its picture is decoded, and the shared cache that fetches pictures. The rule tests
 * need no window, while the loading tests show real badges because fetching goes with display. The
 * cache is one object for the whole process, so it is cleared before every test to make fetch
 * counts start from zero.
 */
#include "../../core/auth/auth_harness.h"
#include "config/avatar_presets.h"
#include "kit/controls/avatar_picture_cache.h"
#include "kit/controls/user_avatar.h"
#include "test_registry.h"
#include "theme/theme_controller.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// Encodes a plain one-colour picture in memory, so the tests need no image files and know which
// pixels to expect.
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return bytes;
}

// Resolves a look against the current colour scheme. A default QColor is invalid and stands for no
// colour given, so the scheme or the preset decides.
UserAvatarLook lookOf(AvatarPerson person, bool dimmed = false, QColor background = {}, QColor foreground = {})
{
    return UserAvatarLook::of({std::move(person), background, foreground, dimmed}, currentTheme().scheme);
}

} // namespace

class UserAvatarTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and each data row, so no row sees pictures or
    // counts from the one before.
    void init() { AvatarPictureCache::instance().clear(); }

    // Surrounding blanks are dropped first, and a name with nothing left gets 友. Latin letters are
    // raised to capitals.
    void initialOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::addRow("empty") << QString() << QStringLiteral("友");
        QTest::addRow("blanks only") << QStringLiteral("  \t ") << QStringLiteral("友");
        QTest::addRow("lower-case latin") << QStringLiteral("  alice") << QStringLiteral("A");
        QTest::addRow("chinese") << QStringLiteral(" 张三 ") << QStringLiteral("张");
        // This emoji takes two UTF-16 units in a QString, so taking the first QChar would cut it
        // in half.
        QTest::addRow("emoji kept whole") << QStringLiteral("😀abc") << QStringLiteral("😀");
    }
    void initialOfName()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(UserAvatar::_initialOf(name), initial);
    }

    // The width is twice the radius times the pixel ratio, rounded. For example, 10.3 * 2 * 1.25
    // is 25.75, which gives 26, and a missing ratio makes 20 * 2 * 2 = 80.
    void pictureWidthFollowsRadiusAndRatio_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<std::optional<double>>("ratio");
        QTest::addColumn<int>("width");
        QTest::addRow("ratio 1") << 20.0 << std::optional<double>(1.0) << 40;
        QTest::addRow("unknown ratio counts as 2") << 20.0 << std::optional<double>() << 80;
        QTest::addRow("fractional rounds") << 10.3 << std::optional<double>(1.25) << 26;
        QTest::addRow("stack avatar at 1.5") << 13.0 << std::optional<double>(1.5) << 39;
    }
    void pictureWidthFollowsRadiusAndRatio()
    {
        QFETCH(double, radius);
        QFETCH(std::optional<double>, ratio);
        QFETCH(int, width);
        QCOMPARE(UserAvatar::pictureWidth(radius, ratio), width);
    }

    // Goes through the order in which colours are chosen: a given colour beats the preset, the
    // preset beats the scheme, and dimming without a preset or picture overrides even a given
    // background.
    void colourAndContentRules()
    {
        const ColorScheme& s = currentTheme().scheme;
        const AvatarPreset preset = AvatarPresets::all().at(3);
        const QColor presetColor = QColor::fromRgba(preset.color);

        UserAvatarLook plain = lookOf({QStringLiteral("bob"), std::nullopt, std::nullopt});
        QCOMPARE(plain.content, QStringLiteral("B"));
        QVERIFY(!plain.emoji);
        QCOMPARE(plain.fill, s.primaryContainer);
        QCOMPARE(plain.letter, s.onPrimaryContainer);

        // An id that is not in the table is no preset.
        UserAvatarLook unknown = lookOf({QStringLiteral("bob"), QStringLiteral("no-such-preset"), std::nullopt});
        QCOMPARE(unknown.content, QStringLiteral("B"));
        QCOMPARE(unknown.fill, s.primaryContainer);

        UserAvatarLook withPreset = lookOf({QStringLiteral("bob"), preset.id, std::nullopt});
        QVERIFY(withPreset.emoji);
        QCOMPARE(withPreset.content, preset.emoji);
        // rgb() leaves the alpha out, so hue and transparency are checked separately. 0.55 * 255
        // is 140.25, so the alpha must be 140.
        QCOMPARE(withPreset.fill.rgb(), presetColor.rgb());
        QCOMPARE(withPreset.fill.alpha(), qRound(0.55 * 255));
        QCOMPARE(withPreset.opacity, 1.0);

        UserAvatarLook dimPreset = lookOf({QStringLiteral("bob"), preset.id, std::nullopt}, true);
        // Dimming a preset lowers the alpha of its fill: 0.28 * 255 is 71.4, so 71.
        QCOMPARE(dimPreset.fill.alpha(), qRound(0.28 * 255));

        // Dimmed with neither preset nor picture: the surface colour even over a given background.
        UserAvatarLook dimPlain = lookOf({QStringLiteral("bob"), std::nullopt, std::nullopt}, true, Qt::red);
        QCOMPARE(dimPlain.fill, s.surfaceContainerHighest);
        QCOMPARE(dimPlain.letter, s.outline);
        QCOMPARE(dimPlain.opacity, 1.0);

        UserAvatarLook given = lookOf({QStringLiteral("bob"), preset.id, std::nullopt}, false, Qt::red, Qt::blue);
        // The given background replaces the preset's colour completely, including its
        // transparency.
        QCOMPARE(given.fill, QColor(Qt::red));
        QCOMPARE(given.letter, QColor(Qt::blue));

        UserAvatarLook dimPicture =
            lookOf({QStringLiteral("bob"), std::nullopt, QStringLiteral("https://example.com/a.png")}, true);
        // A picture cannot be dimmed by changing the fill, so the opacity drops instead. The looks
        // without a picture above keep 1.0 and change colours.
        QCOMPARE(dimPicture.opacity, 0.45);
        // An empty address is no picture.
        QCOMPARE(lookOf({QStringLiteral("bob"), std::nullopt, QString()}, true).opacity, 1.0);
    }

    // The uploaded picture comes from the service once, decoded at the size it is shown, and covers the
    // preset; several badges of one address share the fetch.
    void uploadedPictureLoadsOnceAtShownSize()
    {
        AuthHarness h;
        const QString phone = QStringLiteral("13800138024");
        QCoro::waitFor(h.auth.sendSmsCode(phone));
        QVERIFY(outcomeOf(h.auth.signInWithSms(phone, h.smsCode(phone))).ok());
        // A preset is set before the upload so that the badge has both, and the picture must win.
        QVERIFY(outcomeOf(h.auth.updateAvatar(AvatarPresets::all().first().id)).ok());
        const auto uploaded = outcomeOf(h.auth.uploadAvatar(pngOf({300, 200}, Qt::green), QStringLiteral("me.png")));
        QVERIFY(uploaded.ok());
        const QString address = uploaded.value->avatarUrl.value_or(QString());
        QVERIFY(!address.isEmpty());

        QWidget window;
        auto* first = new UserAvatar({QStringLiteral("me"), uploaded.value->avatar, address}, 20, &window);
        auto* second = new UserAvatar({QStringLiteral("me"), uploaded.value->avatar, address}, 20, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!first->shownPicture().isNull());
        // The expected width depends on the screen the window is on: at ratio 1 it is 40, and the
        // 300 by 200 upload then becomes 40 by 27, because 26.67 is rounded.
        const int expected = UserAvatar::pictureWidth(20, window.screen()->devicePixelRatio());
        QCOMPARE(first->shownPicture().width(), expected);
        QCOMPARE(first->shownPicture().height(), qRound(expected * 200.0 / 300.0));
        QCOMPARE(second->shownPicture().width(), expected);
        // Two badges show the address, yet the cache must have gone to the service once.
        QCOMPARE(AvatarPictureCache::instance().fetchCount(address), 1);
        // The upload is pure green, so full green at this point shows that the picture was really
        // painted and not just loaded.
        QCOMPARE(first->grab().toImage().pixelColor(20, 20).green(), 255);
    }

    // An address that cannot be had leaves the emoji on its colour; a plain-http host that is not this
    // machine is never asked.
    void unusableAddressKeepsTheContent_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        // Nothing is expected to listen on this local port. Plain http is allowed for this
        // machine, so the address is tried once and fails, unlike the two rows below.
        QTest::addRow("refused connection") << QStringLiteral("http://127.0.0.1:9/none.png") << true;
        QTest::addRow("plain http elsewhere") << QStringLiteral("http://example.com/a.png") << false;
        QTest::addRow("not an address") << QStringLiteral("::::") << false;
    }
    void unusableAddressKeepsTheContent()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        const AvatarPreset preset = AvatarPresets::all().first();
        QWidget window;
        auto* avatar = new UserAvatar({QStringLiteral("me"), preset.id, address}, 24, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Counts attempts, not successes, so the refused connection gives 1 and the addresses
        // turned down beforehand give 0.
        QCOMPARE(AvatarPictureCache::instance().fetchCount(address), fetched ? 1 : 0);
        QTRY_VERIFY(!AvatarPictureCache::instance().isFetching(address));
        // repaint() paints at once. It gives the badge an occasion to ask again after the failure,
        // which the last count shows it did not do.
        avatar->repaint();
        QVERIFY(avatar->shownPicture().isNull());
        QCOMPARE(avatar->look().content, preset.emoji);
        // A failed address is not asked again on every paint.
        QCOMPARE(AvatarPictureCache::instance().fetchCount(address), fetched ? 1 : 0);
    }

    // Bytes that are no image must give a null picture. A real one is scaled to the asked width
    // with its proportions kept, so 100 by 50 at width 40 becomes 40 by 20.
    void decodeRejectsWhatIsNoPicture()
    {
        QVERIFY(AvatarPictureCache::decode(QByteArray("not a picture"), 40).isNull());
        const QImage image = AvatarPictureCache::decode(pngOf({100, 50}, Qt::blue), 40);
        QCOMPARE(image.size(), QSize(40, 20));
    }
};

PLINDO_TEST(UserAvatarTest)
#include "tst_user_avatar.moc"
