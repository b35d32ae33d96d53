#include "meeting/AcceptanceMatcher.h"

void AcceptanceMatcher::announce()
{
    awaiting = true;
    droppedDuringWait = false;
}

void AcceptanceMatcher::giveUp()
{
    if (!awaiting)
        return;
    awaiting = false;
    if (!droppedDuringWait)
        ++lateAnswers;
}

AcceptanceMatcher::Verdict AcceptanceMatcher::answer()
{
    // In order: the oldest announcement without an answer is a given-up one while any is left.
    if (lateAnswers > 0) {
        --lateAnswers;
        droppedDuringWait = droppedDuringWait || awaiting;
        return Verdict::Late;
    }
    if (!awaiting)
        return Verdict::Unasked;
    awaiting = false;
    return Verdict::Accepted;
}
