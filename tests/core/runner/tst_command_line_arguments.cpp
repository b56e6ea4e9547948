/*
 * Checks how the raw argument array becomes a list of texts and how the first link of the app's
 * own scheme is picked from such a list.
 */
#include "test_registry.h"
#include "utils/command_line_arguments.h"

#include <QTest>
#include <vector>

class TstCommandLineArguments : public QObject {
    Q_OBJECT
private slots:
    void argumentsAfterTheProgramAreUtf8Texts()
    {
        const QByteArray chinese = QStringLiteral("tavrel://moments?title=纪念日").toUtf8();
        const QByteArray longArgument(40'000, 'a');
        // The array holds bare pointers, so the byte arrays above need names that outlive the
        // call.
        std::vector<const char*> argv{"/opt/norvane", "--flag", chinese.constData(), "bad\xff\xfe",
                                      longArgument.constData(), ""};
        // The program's path is left out, so six entries give five texts. An unreadable or empty
        // argument keeps its place, and 40,000 characters are cut to 32,767.
        const QStringList arguments = CommandLineArguments(int(argv.size()), argv.data());
        QCOMPARE(arguments.size(), 5);
        QCOMPARE(arguments.at(0), QStringLiteral("--flag"));
        QCOMPARE(arguments.at(1), QStringLiteral("tavrel://moments?title=纪念日"));
        QCOMPARE(arguments.at(2), QString()); // not UTF-8: empty, not half a text
        QCOMPARE(arguments.at(3).size(), 32'767);
        QCOMPARE(arguments.at(4), QString());

        QVERIFY(CommandLineArguments(1, argv.data()).isEmpty());
        QVERIFY(CommandLineArguments(3, nullptr).isEmpty());
    }

    void theFirstLinkOfTheSchemeIsTheLaunchLink()
    {
        // The scheme matches in any letter case, and the link comes back as typed.
        QCOMPARE(firstAppLinkArgument({QStringLiteral("--x"), QStringLiteral("https://example.com"),
                                       QStringLiteral("TAVREL://checkin?code=AB12"), QStringLiteral("tavrel://today")}),
                 QStringLiteral("TAVREL://checkin?code=AB12"));
        QCOMPARE(firstAppLinkArgument({QStringLiteral("tavrelx://today"), QStringLiteral("/tmp/tavrel:x")}),
                 QString());
        QCOMPARE(firstAppLinkArgument({}), QString());
    }
};

PLINDO_TEST(TstCommandLineArguments)
#include "tst_command_line_arguments.moc"
