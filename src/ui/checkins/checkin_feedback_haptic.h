#pragma once

class CheckinFeedback;

// A medium impact for an ordinary check-in, a heavy one for a milestone or the day's last goal; nothing
// when the user switched check-in haptics off.
void checkinFeedbackHaptic(const CheckinFeedback& feedback, bool enabled);
