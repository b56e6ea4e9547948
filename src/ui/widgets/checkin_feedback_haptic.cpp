/*
 * Turns the kind of a check-in feedback into a strength: a medium impact for normal, a heavy one
 * otherwise.
 */
#include "checkin_feedback_haptic.h"

#include "haptics.h"
#include "utils/checkin_feedback.h"

void checkinFeedbackHaptic(const CheckinFeedback& feedback, bool enabled)
{
    if (!enabled)
        return;
    if (feedback.kind() == CheckinFeedbackKind::normal)
        Haptics::mediumImpact();
    else
        Haptics::heavyImpact();
}
