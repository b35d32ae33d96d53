#pragma once

// Which of the toolbar's file announcements (FileRequest) a room's acceptance (FileRequestAccepted)
// answers. An acceptance carries a transfer id and nothing else, and a room answers the
// announcements of one channel in order. So once an announcement has been given up (no acceptance
// within the toolbar's wait), the next acceptance is its late answer, not the answer to what was
// announced since: taken for the current item, that item's bytes would go out under the id the room
// gave the earlier file.
//
// A room that never answers one announcement would then have each later answer taken for the
// previous one's, and every later item given up in turn. An announcement whose wait saw an answer
// dropped is therefore given up without a late answer expected for it: such a room costs one more
// item, not all of them.
//
// Plain state, GUI thread only; the toolbar times the wait and calls giveUp().
class AcceptanceMatcher
{
public:
    enum class Verdict
    {
        Accepted, // answers the awaited announcement: its item goes under the id
        Late,     // the late answer of an announcement given up: dropped
        Unasked,  // nothing announced and no late answer expected: ignored
    };

    // An announcement was sent; the toolbar sends the next only after its answer or give-up.
    void announce();
    // The awaited announcement is given up; nothing when none is awaited.
    void giveUp();
    // A 7 arrived: what it answers.
    Verdict answer();
    // A new meeting: nothing awaited, no late answer expected.
    void reset() { *this = AcceptanceMatcher(); }

    bool isAwaiting() const { return awaiting; }
    int lateAnswersExpected() const { return lateAnswers; }

private:
    bool awaiting = false;
    bool droppedDuringWait = false; // of the awaited announcement
    int lateAnswers = 0;
};
