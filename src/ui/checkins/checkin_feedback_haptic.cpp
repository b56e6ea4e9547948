/*
 * Turns the kind of a check-in's feedback into one vibration; any kind other than normal feels
 * heavy.
 */
#include "checkin_feedback_haptic.h"

#include "checkins/checkin_feedback.h"
#include "kit/pages/haptics.h"

void checkinFeedbackHaptic(const CheckinFeedback& feedback, bool enabled)
{
    if (!enabled)
        return;
    if (feedback.kind() == CheckinFeedbackKind::normal)
        Haptics::mediumImpact();
    else
        Haptics::heavyImpact();
}
