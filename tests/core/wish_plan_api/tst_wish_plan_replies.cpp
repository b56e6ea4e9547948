/*
 * Checks how the wish-plan service's replies become PlanQuestions and PlanAiStatus values, mostly
 * by feeding literal JSON straight to their fromJson functions. The data-driven test puts one
 * question element in front of a known good one, so a dropped element shows up as a shorter list.
 * The last test takes the longer path: an injected reply goes through a client call against the
 * in-process service and must be read by the same rules.
 */
#include "services/wish_plan_replies.h"
#include "test_registry.h"
#include "wish_plan_rig.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QJsonObject objectOf(const QByteArray& json)
{
    // Text that does not parse gives a null document, whose object() is empty, so a typo in a test
    // literal looks like a reply without fields.
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TstWishPlanReplies : public QObject {
    Q_OBJECT
private slots:
    void questionsKeepOnlyUsableOnes_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("options");
        QTest::addRow("one option") << QByteArray(R"({"id":"a","text":"q","options":["x"]})") << false << ""
                                    << QStringList();
        QTest::addRow("empty text") << QByteArray(R"({"id":"a","text":"","options":["x","y"]})") << false << ""
                                    << QStringList();
        QTest::addRow("options not a list")
            << QByteArray(R"({"text":"q","options":"x,y"})") << false << "" << QStringList();
        QTest::addRow("not an object") << QByteArray(R"("q")") << false << "" << QStringList();
        // The empty string and the number are dropped, and the two options left are enough to keep
        // the question.
        QTest::addRow("mixed options") << QByteArray(R"({"id":"a","text":"q","options":["x","",3,"y"]})") << true << "a"
                                       << QStringList{"x", "y"};
        QTest::addRow("no id") << QByteArray(R"({"text":"q","options":["x","y"]})") << true << ""
                               << QStringList{"x", "y"};
        QTest::addRow("null id") << QByteArray(R"({"id":null,"text":"q","options":["x","y"]})") << true << ""
                                 << QStringList{"x", "y"};
        QTest::addRow("number id") << QByteArray(R"({"id":3,"text":"q","options":["x","y"]})") << true << "3"
                                   << QStringList{"x", "y"};
    }
    void questionsKeepOnlyUsableOnes()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, kept);
        QFETCH(QString, id);
        QFETCH(QStringList, options);
        // The element is spliced in as raw text, so a row can hold any JSON value, even a bare
        // string.
        const PlanQuestions read = PlanQuestions::fromJson(
            objectOf(R"({"questions":[)" + element + R"(,{"text":"last","options":["a","b"]}]})"));
        // QCOMPARE leaves the test on a mismatch, so first() and last() below run only on a list
        // of the expected length.
        QCOMPARE(read.questions.size(), kept ? 2 : 1);
        QCOMPARE(read.questions.last().text, QStringLiteral("last"));
        if (kept) {
            QCOMPARE(read.questions.first().id, id);
            QCOMPARE(read.questions.first().options, options);
        }
    }

    void questionsListAndFallback()
    {
        QVERIFY(PlanQuestions::fromJson(objectOf("{}")).questions.isEmpty());
        QVERIFY(PlanQuestions::fromJson(objectOf(R"({"questions":{"text":"q"}})")).questions.isEmpty());
        // Only a JSON boolean counts; the string "true" leaves the flag off.
        QVERIFY(!PlanQuestions::fromJson(objectOf(R"({"fallback":"true"})")).fallback);
        QVERIFY(PlanQuestions::fromJson(objectOf(R"({"fallback":true})")).fallback);
    }

    void statusIsOpenOnlyForTrue()
    {
        QVERIFY(!PlanAiStatus::fromJson(objectOf(R"({"enabled":"true","provider":"x"})")).enabled);
        QVERIFY(!PlanAiStatus::fromJson(objectOf(R"({"enabled":1})")).enabled);
        const PlanAiStatus open = PlanAiStatus::fromJson(objectOf(R"({"enabled":true})"));
        QVERIFY(open.enabled);
        QCOMPARE(open.provider, QString());
        // A provider that is not a string reads as empty and does not turn the status off.
        QCOMPARE(PlanAiStatus::fromJson(objectOf(R"({"enabled":true,"provider":7})")).provider, QString());
    }

    void questionsReplyThroughTheClient()
    {
        WishPlanRig rig;
        rig.inject(QStringLiteral("/ai/wish-plan/questions"), 1,
                   InjectedFault::reply(200, R"({"questions":[{"id":2,"text":"几点有空？","options":["早","晚"]},)"
                                             R"({"text":"坏的","options":["只有一个"]}],"fallback":true})"));
        const auto result = waitPlan(rig.api.questions(QStringLiteral("4 周"), testWish()));
        // The second question has a single option and is dropped; the first one's numeric id 2
        // arrives as the text "2".
        QCOMPARE(result.value->questions.size(), 1);
        QCOMPARE(result.value->questions[0].id, QStringLiteral("2"));
        QVERIFY(result.value->fallback);
    }
};

PLINDO_TEST(TstWishPlanReplies)
#include "tst_wish_plan_replies.moc"
