// The observer's game-select window: the observable games of the mission
// client in the game list, asked for again every 15 seconds; the observe
// button asks to watch the selected game, and the auto-observe control
// picks one from the play queue once its countdown has run out.
#include "zq/ui/game/observe/observe.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "zq/pref/pref.h"
#include "zq/ui/controls/uictl.h"
#include "zq/ui/controls/uictlinstance.h"
#include "zq/ui/uireconnect/uicountdown.h"

#include <algorithm>

namespace {

// Keeps a list of games in step with the mission client and starts observing one, by button or by
// countdown. CObSelect requests the status; when the change message arrives it applies the
// differences to the list, then refreshes the playlist from the list's contents, then settles the
// selection. CAutoObserve runs the countdown and notifies CObSelect on expiry, which picks a key
// from the playlist and goes through the same observe step as the button. The playlist is one
// object shared by the whole process, so its queue and history outlive the window. The context
// functions at the end keep a single flag.
constexpr uint32_t REQUEST_TIMER = 0;
constexpr float BUTTON_MIN_WIDTH = 120;
constexpr uint32_t TEXT_PLAIN = 8;

// Starts false as a static, so ObserveContextExists answers false until ObserveContextCreate has
// run.
bool s_context;

bool Contains (const std::vector<uint32_t> & keys, uint32_t key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}
// The keys must be sorted ascending, or the binary search can miss a key that is present.
// ObSelectUpdatePlaylist sorts the excluded keys for this.
bool SortedContains (const std::vector<uint32_t> & keys, uint32_t key) {
    return std::binary_search(keys.begin(), keys.end(), key);
}
// Removes entry i; the last entry takes its place.
void RemoveSwap (std::vector<uint32_t> & keys, size_t i) {
    // For the last entry this copies it onto itself and the pop then removes it. The vector must
    // not be empty.
    keys[i] = keys.back();
    keys.pop_back();
}

// Places a child at the top edge of the rect, full width, and lowers the
// top by its height.
float PlaceTop (FrameId child, float width, float top) {
    MathVec2 size{};
    FrameMeasure(&size, child, { width, top });
    // Heights count up from the bottom edge, so the rect starts at the top less the child's
    // height: with top 300 and a child 20 high it starts at 280, and 280 is the next top.
    FrameSetRect(child, { 0, top - size.y }, { width, size.y });
    return top - size.y;
}

class CAutoObserve : public UiCtlInstance {
public:
    UiCountdown m_countdown;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x8300, OB_AUTO_CHILD_CHECK, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(OB_TEXT_AUTO)), nullptr);
        // The preference carries the choice over from an earlier window, so the countdown starts
        // at once when it was left on.
        if (PrefGetFlag(OB_PREF_AUTO)) {
            CtlBtnSetChecked(Child(OB_AUTO_CHILD_CHECK), true);
            ObAutoObserveSetActive();
        }
    }
    // Ends the tick subscription whether or not the countdown is still running.
    void OnDestroy () override { FrameUnsubscribe(m_frameId, FRAME_MSG_TICK); }
    const wchar_t * ObAutoObserveText () const {
        const wchar_t * head = TextConcatCoded(TextEncode(OB_TEXT_AUTO_COUNTDOWN), TextEncodeFormat(TEXT_PLAIN, TEXT_PARAM_LITERAL_FIRST, L" ", 0));
        return TextConcatCoded(head, m_countdown.Format());
    }
    // The text child doubles as the active state: while it exists a second call returns at once,
    // so a repeated checked notification neither restarts the countdown nor creates a second text.
    void ObAutoObserveSetActive () {
        if (Child(OB_AUTO_CHILD_TEXT))
            return;
        // The countdown starts at a negative number and rises to zero: from -15, fifteen seconds
        // pass before OnTick sees 0 and reports the expiry.
        m_countdown.Set(OBSERVE_AUTO_COUNTDOWN);
        FrameSubscribe(m_frameId, FRAME_MSG_TICK);
        const FrameId text = FrameCreate(m_frameId, 0x24300, OB_AUTO_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
        FrameSetTextStyle(text, 7);
        CtlTextSetCodedText(text, ObAutoObserveText());
        PrefSetFlag(OB_PREF_AUTO, 1);
        FrameInvalidateLayout(m_frameId);
    }
    // Undoes ObAutoObserveSetActive. Destroying the text is what marks the control inactive, so
    // checking the box again creates a new text and starts from the full countdown.
    void SetInactive () {
        const FrameId text = Child(OB_AUTO_CHILD_TEXT);
        if (!text)
            return;
        FrameDestroy(text);
        FrameUnsubscribe(m_frameId, FRAME_MSG_TICK);
        PrefSetFlag(OB_PREF_AUTO, 0);
        FrameInvalidateLayout(m_frameId);
    }
    // Starts the countdown over without touching the check box or the preference. It has to
    // subscribe again because OnTick gives up the tick when the countdown expires.
    void Restart () {
        m_countdown.Set(OBSERVE_AUTO_COUNTDOWN);
        FrameSubscribe(m_frameId, FRAME_MSG_TICK);
        if (const FrameId text = Child(OB_AUTO_CHILD_TEXT))
            CtlTextSetCodedText(text, ObAutoObserveText());
    }
    void OnTick (const FrameMsgTick & tick) override {
        if (m_countdown.Advance(tick.smoothed))
            if (const FrameId text = Child(OB_AUTO_CHILD_TEXT))
                CtlTextSetCodedText(text, ObAutoObserveText());
        // Unsubscribing comes before the notification because the parent may answer it with
        // OB_AUTO_MSG_RESTART, which subscribes again; in the other order that new subscription
        // would be cancelled at once. It also keeps the expiry from being reported again on the
        // next tick.
        if (m_countdown.GetSeconds() >= 0) {
            FrameUnsubscribe(m_frameId, FRAME_MSG_TICK);
            FrameNotifyParent(m_frameId, OB_AUTO_NOTIFY_EXPIRED, 0, nullptr);
        }
    }
    void OnChildNotify (const FrameNotify & n) override {
        if (n.childId != OB_AUTO_CHILD_CHECK)
            return;
        if (n.notifyId == CTL_BTN_NOTIFY_CHECKED)
            ObAutoObserveSetActive();
        else if (n.notifyId == CTL_BTN_NOTIFY_UNCHECKED)
            SetInactive();
    }
    // Walks the children from the top down and returns the height they use. Layout and measure
    // share it, with place telling them apart, so that both follow the same arithmetic. With
    // height 100, a check box 20 high, a text line of 12 and a text 16 high, top goes 80, 68, 52
    // and the result is 48.
    float Stack (float width, float height, bool place, float * usedWidth) const {
        float top = height;
        float widest = 0;
        for (const int32_t id : { OB_AUTO_CHILD_CHECK, OB_AUTO_CHILD_TEXT }) {
            const FrameId child = Child(id);
            if (!child)
                continue;
            // Leaves one blank line above the countdown text; without a text child neither the gap
            // nor the text takes up height.
            if (id == OB_AUTO_CHILD_TEXT)
                top -= FrameGetTextHeight(m_frameId);
            MathVec2 size{};
            // The height offered is kept from going negative when the children need more than
            // there is; top itself may still fall below zero, so the returned height tells the
            // full need.
            FrameMeasure(&size, child, { width, std::max(0.0f, top) });
            if (place)
                FrameSetRect(child, { 0, top - size.y }, { width, size.y });
            top -= size.y;
            widest = std::max(widest, size.x);
        }
        if (usedWidth)
            *usedWidth = widest;
        return height - top;
    }
    void OnLayout (const FrameMsgLayout & layout) override { Stack(layout.width, layout.height, true, nullptr); }
    void OnMeasure (const FrameMsgMeasure & measure) override {
        if (!measure.size)
            return;
        float widest = 0;
        const float height = Stack(measure.width, measure.height, false, &widest);
        *measure.size = { std::min(measure.width, widest), height };
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        if (hdr.msgId != OB_AUTO_MSG_RESTART)
            return false;
        static_cast<CAutoObserve *>(Ptr(hdr))->Restart();
        *answer = 0;
        return true;
    }
};

class CObSelect : public UiCtlInstance {
public:
    // Holds OB_SELECT_FLAG_PENDING from the sending of an observe request until its answer or the
    // next request timer.
    uint32_t m_flags = 0;
    // Key of the game the observe button acts on; 0 stands for no selection.
    uint32_t m_selected = 0;

    FrameId Child (int32_t id) const { return FrameGetChild(m_frameId, id); }
    FrameId List () const { return Child(OB_SELECT_CHILD_LIST); }

    void OnCreate (void *) override {
        FrameCreate(m_frameId, 0x100, OB_SELECT_CHILD_TITLE, CtlTextProc, const_cast<wchar_t *>(TextEncode(OB_TEXT_TITLE)), nullptr);
        CtlViewFrameDef page = { 0, CtlTextProc, const_cast<wchar_t *>(TextEncode(OB_TEXT_EMPTY)) };
        const FrameId empty = FrameCreate(m_frameId, 0x20000, OB_SELECT_CHILD_EMPTY, UiCtlViewProc, &page, nullptr);
        if (FrameIsValid(empty))
            FrameAddClass(empty, UiCtlBackgroundProc, 0);
        FrameCreate(m_frameId, 0x100, OB_SELECT_CHILD_AUTO, ObAutoObserveProc, nullptr, nullptr);
        // The list starts hidden and the empty page stands in its place until ObSelectRebuild
        // finds published games.
        FrameShow(FrameCreate(m_frameId, 0, OB_SELECT_CHILD_LIST, ObGameListProc, nullptr, nullptr), false);
        FrameCreate(m_frameId, 0x20100, OB_SELECT_CHILD_CLOSE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(OB_TEXT_CLOSE)), nullptr);
        FrameCreate(m_frameId, 0x20100, OB_SELECT_CHILD_OBSERVE, UiCtlBtnProc, const_cast<wchar_t *>(TextEncode(OB_TEXT_OBSERVE)), nullptr);
        FrameSubscribe(m_frameId, UI_MSG_OBSERVE_ANSWER);
        FrameSubscribe(m_frameId, UI_MSG_MISSION_OBSERVE_CHANGED);
        m_selected = 0;
        UpdateButton();
        // The timer covers the later requests; the direct request after it spares a new window the
        // first 15 seconds of waiting.
        FrameSetTimer(m_frameId, REQUEST_TIMER, OBSERVE_REQUEST_SECONDS);
        MissionCliRequestStatus();
    }
    void UpdateButton () { FrameEnable(Child(OB_SELECT_CHILD_OBSERVE), !(m_flags & OB_SELECT_FLAG_PENDING) && m_selected != 0); }
    void OnTimer (const FrameMsgTimer & timer) override {
        if (timer.code != REQUEST_TIMER)
            return;
        // No answer to an observe request comes within a request's
        // period: the button is free again for the next try.
        if (m_flags & OB_SELECT_FLAG_PENDING) {
            LogMsg(1, "Observe: no answer to the observe request, the button is free again");
            m_flags &= ~OB_SELECT_FLAG_PENDING;
            UpdateButton();
        }
        MissionCliRequestStatus();
        // The timer is set again on each run, which keeps the requests going for as long as the
        // window lives.
        FrameSetTimer(m_frameId, REQUEST_TIMER, OBSERVE_REQUEST_SECONDS);
    }
    // Asks the list for the keys of its closed categories, its open ones or both, by mode. The
    // message carries a pointer to the local vector, so the keys have to be in it when the send
    // returns.
    std::vector<uint32_t> Collect (unsigned mode) const {
        std::vector<uint32_t> keys;
        ObKeyCollect collect = { mode, &keys };
        FrameSendMessage(List(), OB_LIST_MSG_COLLECT, &collect, nullptr);
        return keys;
    }
    // Changes the list by difference instead of refilling it, so entries that stay are left alone.
    // With 3, 5 and 9 listed and 5 and 7 published, it removes 3 and 9 and adds 7. Both sides are
    // sorted by key first because the lookups are binary searches.
    void ObSelectRebuild () {
        std::vector<uint32_t> old = Collect(OB_COLLECT_ALL);
        std::sort(old.begin(), old.end());
        old.erase(std::unique(old.begin(), old.end()), old.end());
        const unsigned n = MissionCliGetObservedCount();
        std::vector<const ObservedGame *> games;
        games.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            const ObservedGame * game = MissionCliGetObservedGame(i);
            ASSERT(game);
            games.push_back(game);
        }
        // The stable sort keeps games with equal keys in published order, so the first one
        // published is the one that gets listed.
        std::stable_sort(games.begin(), games.end(), [] (const ObservedGame * a, const ObservedGame * b) { return a->gameKey < b->gameKey; });
        for (uint32_t key : old)
            if (!std::binary_search(games.begin(), games.end(), key, [] (const auto & a, const auto & b) { return KeyOf(a) < KeyOf(b); })) {
                FrameSendMessage(List(), OB_LIST_MSG_REMOVE, &key, nullptr);
            }
        uint32_t previous = 0;
        // Needed because previous starts at 0: without it a first game with key 0 would be taken
        // for a repeat.
        bool first = true;
        for (const ObservedGame * game : games) {
            // The server publishes each key once; a key given twice is
            // listed once.
            if (!first && game->gameKey == previous) {
                LogMsg(2, "Observe: game %u published twice, listed once", game->gameKey);
                continue;
            }
            first = false;
            previous = game->gameKey;
            if (!std::binary_search(old.begin(), old.end(), game->gameKey))
                FrameSendMessage(List(), OB_LIST_MSG_ADD, const_cast<ObservedGame *>(game), nullptr);
        }
        // Has to follow the removals and additions, since the playlist reads its keys back from
        // the list.
        ObSelectUpdatePlaylist(true);
        if (m_selected == 0) {
            // Starts at 0 so that a list with nothing to select leaves the selection empty and the
            // button disabled.
            uint32_t key = 0;
            FrameSendMessage(List(), OB_LIST_MSG_SELECT_DEFAULT, nullptr, &key);
            m_selected = key;
            UpdateButton();
        }
        FrameShow(List(), n > 0);
        FrameShow(Child(OB_SELECT_CHILD_EMPTY), n == 0);
    }
    // The two overloads let one comparison in ObSelectRebuild take a game and a bare key in either
    // order, as the binary search calls it both ways round.
    static uint32_t KeyOf (const ObservedGame * game) { return game->gameKey; }
    static uint32_t KeyOf (uint32_t key) { return key; }
    void ObSelectSetGame (uint32_t key) {
        if (key == m_selected)
            return;
        m_selected = key;
        UpdateButton();
    }
    // Shared by the button and AutoPick. The pending flag is set before the request goes out, so
    // an answer handled during the call would clear it and not be overwritten afterwards.
    void ObSelectObserve () {
        if (!m_selected)
            return;
        m_flags |= OB_SELECT_FLAG_PENDING;
        UpdateButton();
        MissionCliObserveGame(m_selected);
    }
    void OnAnswer () {
        m_flags &= ~OB_SELECT_FLAG_PENDING;
        UpdateButton();
    }
    // Games in closed categories become the playlist's exclusions. With merge false, after a
    // category is opened or closed, only the exclusions change and the queue keeps its order; with
    // merge true the queue and history are also matched to all listed keys, and the queue is
    // shuffled.
    void ObSelectUpdatePlaylist (bool merge) {
        ObPlaylist & playlist = ObPlaylistGet();
        std::vector<uint32_t> listed = Collect(OB_COLLECT_CLOSED);
        // The exclusions are a copy, so sorting them leaves listed in its own order for the merge.
        playlist.excluded = listed;
        std::sort(playlist.excluded.begin(), playlist.excluded.end());
        if (!merge)
            return;
        const std::vector<uint32_t> open = Collect(OB_COLLECT_OPEN);
        listed.insert(listed.end(), open.begin(), open.end());
        ObPlaylistMerge(playlist, listed);
    }
    // A picked key counts only if the mission client still holds that game. With no such key the
    // countdown starts over and the pick is tried again at its next expiry.
    void AutoPick () {
        const uint32_t key = ObPlaylistPick(ObPlaylistGet());
        if (key && MissionCliFindObservedGame(key)) {
            ObSelectSetGame(key);
            ObSelectObserve();
            return;
        }
        FrameSendMessage(Child(OB_SELECT_CHILD_AUTO), OB_AUTO_MSG_RESTART, nullptr, nullptr);
    }
    void OnChildNotify (const FrameNotify & n) override {
        switch (n.childId) {
            case OB_SELECT_CHILD_LIST:
                if (n.notifyId == OB_LIST_NOTIFY_TOGGLED)
                    ObSelectUpdatePlaylist(false);
                else if (n.notifyId == OB_LIST_NOTIFY_ACTIVATED)
                    FrameSendMessage(Child(OB_SELECT_CHILD_OBSERVE), CTL_BTN_MSG_CLICK, nullptr, nullptr);
                else if (n.notifyId == OB_LIST_NOTIFY_SELECTED)
                    ObSelectSetGame(n.value);
                break;
            case OB_SELECT_CHILD_CLOSE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    FrameClose(m_frameId);
                break;
            case OB_SELECT_CHILD_OBSERVE:
                if (n.notifyId == CTL_BTN_NOTIFY_CLICK)
                    ObSelectObserve();
                break;
            case OB_SELECT_CHILD_AUTO:
                if (n.notifyId == OB_AUTO_NOTIFY_EXPIRED)
                    AutoPick();
                break;
            default:
                break;
        }
    }
    void OnLayout (const FrameMsgLayout & layout) override {
        const float width = layout.width;
        const float line = FrameGetTextHeight(m_frameId);
        float top = PlaceTop(Child(OB_SELECT_CHILD_TITLE), width, layout.height) - line;
        top = PlaceTop(Child(OB_SELECT_CHILD_AUTO), width, std::max(0.0f, top)) - line;
        float right = width;
        float tallest = 0;
        // The buttons are laid from the right edge leftwards, close first. In a width of 600, a
        // close button measuring 80 is widened to 120 and starts at 480; an observe button
        // measuring 150 then starts at 330.
        for (const int32_t id : { OB_SELECT_CHILD_CLOSE, OB_SELECT_CHILD_OBSERVE }) {
            const FrameId button = Child(id);
            MathVec2 size{};
            FrameMeasure(&size, button, { right, layout.height });
            size.x = std::max(size.x, BUTTON_MIN_WIDTH);
            FrameSetRect(button, { right - size.x, 0 }, { size.x, size.y });
            right -= size.x;
            tallest = std::max(tallest, size.y);
        }
        // List and empty page get the same rect, from the top of the taller button up to the space
        // under the auto-observe control, because ObSelectRebuild shows one and hides the other.
        const float rest = std::max(0.0f, top - tallest);
        for (const int32_t id : { OB_SELECT_CHILD_LIST, OB_SELECT_CHILD_EMPTY })
            FrameSetRect(Child(id), { 0, tallest }, { width, rest });
    }
    static bool Private (const FrameMsgHdr & hdr, void *, void *, int32_t * answer) {
        auto * w = static_cast<CObSelect *>(Ptr(hdr));
        if (hdr.msgId == UI_MSG_OBSERVE_ANSWER)
            w->OnAnswer();
        else if (hdr.msgId == UI_MSG_MISSION_OBSERVE_CHANGED)
            w->ObSelectRebuild();
        else
            return false;
        *answer = 0;
        return true;
    }
};

} // namespace

ObPlaylist & ObPlaylistGet () {
    // Made on the first call and kept until the program ends; callers get a reference and change
    // the shared object directly.
    static ObPlaylist s_playlist;
    return s_playlist;
}

// Swaps each place, from the last to the first, with a random place among all n, so no key is lost
// or doubled. An empty vector never enters the loop, which keeps the remainder from dividing by
// zero.
void ObPlaylistShuffle (std::vector<uint32_t> & keys) {
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i)
        std::swap(keys[n - 1 - i], keys[RandomU32() % n]);
}

// Drops keys that are no longer listed and queues those found in neither vector. The queue may use
// RemoveSwap because it is shuffled at the end; i stays put after a removal, as another entry now
// sits there.
void ObPlaylistMerge (ObPlaylist & p, const std::vector<uint32_t> & listed) {
    for (size_t i = 0; i < p.queue.size();)
        if (!Contains(listed, p.queue[i]))
            RemoveSwap(p.queue, i);
        else
            ++i;
    for (size_t i = 0; i < p.history.size();)
        if (!Contains(listed, p.history[i])) {
            // The history keeps its order because position walks through it. Removing an entry
            // before position moves it down by one: with 4, 8, 6 and position 2, dropping 4 leaves
            // 8, 6 and position 1, still at 6.
            p.history.erase(p.history.begin() + (ptrdiff_t)i);
            if (i < p.position)
                --p.position;
        } else
            ++i;
    // Looking in the queue as it grows means a key listed twice is queued once.
    for (uint32_t key : listed)
        if (!Contains(p.queue, key) && !Contains(p.history, key))
            p.queue.push_back(key);
    ObPlaylistShuffle(p.queue);
}

// Returns the next game to observe, or 0 for none. Queued games come first and move to the
// history; once the queue offers nothing, the history is walked backwards. Excluded keys are
// skipped but stay in place, ready for when their category is opened.
uint32_t ObPlaylistPick (ObPlaylist & p) {
    for (size_t i = 0; i < p.queue.size(); ++i) {
        const uint32_t key = p.queue[i];
        if (SortedContains(p.excluded, key))
            continue;
        RemoveSwap(p.queue, i);
        p.history.push_back(key);
        p.current = key;
        return key;
    }
    const unsigned n = (unsigned)p.history.size();
    if (n == 0)
        return 0;
    // A history shorter than the position's walk leaves the position at
    // its last entry.
    if (p.position >= n)
        p.position = n - 1;
    // Allows one reshuffle per call, and none when the walk starts at the last entry. Each pass
    // either lowers position or uses up the reshuffle, so the loop ends.
    bool reshuffle = n > 1 && p.position < n - 1;
    for (;;) {
        unsigned at;
        if (p.position > 0)
            at = --p.position;
        else if (reshuffle) {
            // With three entries and position 0, position becomes 2, the history is shuffled and
            // its last entry is tried; later passes go on to 1 and 0.
            p.position = n - 1;
            ObPlaylistShuffle(p.history);
            reshuffle = false;
            at = n - 1;
        } else
            at = 0;
        const uint32_t key = p.history[at];
        // The game picked last is not offered twice in a row. With 5 as the whole history and also
        // current, the result is 0.
        if (key != p.current && !SortedContains(p.excluded, key)) {
            p.current = key;
            return key;
        }
        if (!reshuffle && p.position == 0)
            return 0;
    }
}

int32_t ObSelectProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CObSelect>(hdr, msg, result);
}
int32_t ObserveSelect (const FrameMsgHdr & hdr, void * msg, void * result) {
    return ObSelectProc(hdr, msg, result);
}
int32_t ObAutoObserveProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    return UiCtlInstanceProc<CAutoObserve>(hdr, msg, result);
}

void ObserveContextCreate () {
    // Creating a context while one exists trips the assertion; destroying has no such check and
    // may be repeated.
    ASSERT(!s_context);
    s_context = true;
}
void ObserveContextDestroy () {
    s_context = false;
}
void ObserveContextUpdate () {
    ASSERT(s_context);
}
bool ObserveContextExists () {
    return s_context;
}
