/*
 * Checks which impact a check-in's feedback gives, with recording handlers installed in Haptics
 * before each test. A goal and two further arguments make the feedback, which is then played with
 * a flag that must silence it when false.
 */
#include "checkins/checkin_feedback.h"
#include "checkins/checkin_feedback_haptic.h"
#include "kit/pages/haptics.h"
#include "models/checkin.h"
#include "test_registry.h"

#include <QTest>

class TstCheckinFeedbackHaptic : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_felt.clear();
        m_clicks = 0;
        Haptics::setImpactHandler([this](HapticImpact impact) { m_felt.append(impact); });
        Haptics::setHandler([this] { ++m_clicks; });
    }
    void cleanup()
    {
        // Both handlers capture this object, so neither may stay installed once the test is over.
        Haptics::setImpactHandler(nullptr);
        Haptics::setHandler(nullptr);
    }

    void impactFollowsTheFeedback()
    {
        CheckinGoal goal;
        goal.streak = 2;
        checkinFeedbackHaptic(checkinFeedbackFor(goal, false, 1), true);
        checkinFeedbackHaptic(checkinFeedbackFor(goal, true, 3), true);
        // Only the streak differs from the first call: 2 gave medium, 7 gives heavy. The second
        // call reached heavy through its other arguments, with the streak still 2.
        goal.streak = 7;
        checkinFeedbackHaptic(checkinFeedbackFor(goal, false, 1), true);
        QCOMPARE(m_felt, (QList<HapticImpact>{HapticImpact::medium, HapticImpact::heavy, HapticImpact::heavy}));
        QCOMPARE(m_clicks, 0);
    }

    void switchedOffFeelsNothing()
    {
        CheckinGoal goal;
        goal.streak = 7;
        checkinFeedbackHaptic(checkinFeedbackFor(goal, true, 1), false);
        goal.streak = 1;
        checkinFeedbackHaptic(checkinFeedbackFor(goal, false, 1), false);
        QVERIFY(m_felt.isEmpty());
    }

private:
    QList<HapticImpact> m_felt;
    int m_clicks = 0;
};

PLINDO_TEST(TstCheckinFeedbackHaptic)
#include "tst_checkin_feedback_haptic.moc"
