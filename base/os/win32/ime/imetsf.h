// The text services back end's own objects: the sinks through which the
// framework reports, and the text store it composes into.
#pragma once

#include "base/os/win32/ime/imelocal.h"

#include <msctf.h>
#include <olectl.h>
#include <textstor.h>

#include <string>
#include <vector>

// The framework's candidate and reading element interfaces, which the
// cross-compiler's headers lack.
struct ITfCandidateListUIElement : public ITfUIElement {
    // The framework calls these by vtable slot, so the order and signatures must match its own
    // interface exactly. A method added, removed or moved here would shift the slots after it and
    // call the wrong function.
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags (DWORD * flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentMgr (ITfDocumentMgr ** doc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount (UINT * count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection (UINT * index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString (UINT index, BSTR * string) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageIndex (UINT * index, UINT size, UINT * pages) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPageIndex (UINT * index, UINT pages) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPage (UINT * page) = 0;
};
struct ITfCandidateListUIElementBehavior : public ITfCandidateListUIElement {
    // These three slots follow the eight of the candidate list above, so a change to the base
    // moves them as well.
    virtual HRESULT STDMETHODCALLTYPE SetSelection (UINT index) = 0;
    virtual HRESULT STDMETHODCALLTYPE Finalize () = 0;
    virtual HRESULT STDMETHODCALLTYPE Abort () = 0;
};
struct ITfReadingInformationUIElement : public ITfUIElement {
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags (DWORD * flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContext (ITfContext ** context) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString (BSTR * string) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxReadingStringLength (UINT * length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetErrorIndex (UINT * index) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsVerticalOrderPreferred (BOOL * vertical) = 0;
};
// Interfaces are told apart by these values alone. The first two differ in a single digit, 138
// against 139, so a slip there would ask for the other kind of element.
constexpr IID IID_ITfCandidateListUIElement = { 0xEA1EA138, 0x19DF, 0x11D7, { 0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C } };
constexpr IID IID_ITfReadingInformationUIElement = { 0xEA1EA139, 0x19DF, 0x11D7, { 0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C } };
constexpr IID IID_ITfCandidateListUIElementBehavior = { 0x85FAD185, 0x58CE, 0x497A, { 0x94, 0x60, 0x35, 0x53, 0x66, 0xB6, 0x4B, 0x9A } };
// A bit of what GetUpdatedFlags returns: the element's page index has changed.
constexpr DWORD TF_CLUIE_PAGEINDEX = 8;
// A flag for activating the thread manager that admits just those text services able to leave
// their drawing to the program.
constexpr DWORD TF_TMAE_UIELEMENTENABLEDONLY = 4;

// IUnknown of the program's objects that implement one interface: the
// object is deleted with its last reference.
template <class I>
class TImeUnknown : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
        // Both accepted ids give the same pointer, which suits an object with a single COM base. A
        // class with two such bases needs its own version, as the text store has.
        if (iid == IID_IUnknown || iid == m_iid) {
            *out = static_cast<I *>(this);
            // This reference belongs to the caller. Without it the caller's Release would take
            // away the creator's.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer, not an interlocked one, so references must be taken and
    // dropped on one thread.
    ULONG STDMETHODCALLTYPE AddRef () override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release () override {
        // The count is copied first because m_refs no longer exists once the object has deleted
        // itself.
        ULONG refs = --m_refs;
        if (!refs)
            delete this;
        return refs;
    }

protected:
    explicit TImeUnknown(const IID & iid)
        : m_iid(iid) {}
    // Protected, so that outside code ends an object through Release, and virtual, so that the
    // delete there reaches the derived destructor.
    virtual ~TImeUnknown() = default;

private:
    IID m_iid;
    // A new object starts with its creator's reference: a plain new is paired with one Release and
    // needs no AddRef.
    ULONG m_refs = 1;
};

class CImeUIElementSink : public TImeUnknown<ITfUIElementSink> {
public:
    explicit CImeUIElementSink(ITfUIElementMgr * source);
    // Sets show to FALSE, which tells the service not to draw the element itself. The framework
    // passes an id, and the element is fetched from the manager by that id.
    HRESULT STDMETHODCALLTYPE BeginUIElement (DWORD id, BOOL * show) override;
    HRESULT STDMETHODCALLTYPE UpdateUIElement (DWORD id) override;
    HRESULT STDMETHODCALLTYPE EndUIElement (DWORD id) override;
    // The current candidate element's behaviour, released by the caller.
    ITfCandidateListUIElementBehavior * Behavior ();

    // All bits set is the framework's invalid cookie, so it marks a sink that is not advised. The
    // field is public because the class itself declares no method that advises it.
    DWORD m_cookie = (DWORD)-1;

private:
    ~CImeUIElementSink() override;
    ITfUIElement * Element (DWORD id);
    void UpdateCandidates (DWORD id, ITfCandidateListUIElement * list);
    ITfUIElementMgr * m_source;
    DWORD m_candidateId = 0;
    bool m_candidateShown = false;
    // Elements can overlap: with 7 and 8 both begun, ending 7 posts nothing and ending 8 posts the
    // close.
    unsigned m_openCandidates = 0;
    uint32_t m_vertical = 0;
    bool m_readingShown = false;
};

class CImeProfileSink : public TImeUnknown<ITfInputProcessorProfileActivationSink> {
public:
    CImeProfileSink()
        : TImeUnknown(IID_ITfInputProcessorProfileActivationSink) {}
    HRESULT STDMETHODCALLTYPE OnActivated (DWORD profileType, LANGID langid, REFCLSID clsid, REFGUID catid, REFGUID profile, HKL layout, DWORD flags) override;

    DWORD m_cookie = (DWORD)-1;

private:
    // Private, so the sink can't live on the stack or be deleted directly; it goes with its last
    // Release.
    ~CImeProfileSink() override = default;
};

// Declared ahead because the callback type names the watcher and the watcher's constructor takes
// the callback type.
class CImeCompartmentWatcher;
using FImeCompartmentChange = void (*)(CImeCompartmentWatcher * watcher, const GUID & guid, void * user);

class CImeCompartmentWatcher : public TImeUnknown<ITfCompartmentEventSink> {
public:
    CImeCompartmentWatcher(FImeCompartmentChange callback, void * user);
    HRESULT STDMETHODCALLTYPE OnChange (REFGUID guid) override;
    // Succeeds even for a compartment that offers no ITfSource, and so can't report its changes.
    // Such a compartment is still watched, and OnChange works for it when called directly.
    bool Watch (ITfCompartmentMgr * mgr, const GUID & guid);
    void Clear ();
    uint32_t Value (const GUID & guid); // 0 for a compartment not watched

private:
    ~CImeCompartmentWatcher() override;
    struct Entry {
        GUID guid;
        ITfCompartment * compartment;
        DWORD cookie;
    };
    FImeCompartmentChange m_callback;
    void * m_user;
    std::vector<Entry> m_entries;
};

// The watcher's callback: posts the status of the changed compartment.
void IImeTsfCompartmentChanged (CImeCompartmentWatcher * watcher, const GUID & guid, void * user);

// Tests: the input processor profiles asked for the current language (the
// caller keeps the reference; null to forget them).
void IImeTsfSetProfilesForTest (ITfInputProcessorProfiles * profiles);

// A compartment's value: its 32-bit integer, 0 when it holds none.
uint32_t IImeTsfCompartmentValue (ITfCompartment * compartment);

// The text store: the edit control's text as text services see it.
class CImeTextStore : public ITextStoreACP, public ITfContextOwnerCompositionSink {
public:
    explicit CImeTextStore(HWND window);
    // The store has two COM bases, each with its own IUnknown part, so TImeUnknown can't serve it.
    // A pointer handed out must be converted to the base that was asked for.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override;
    ULONG STDMETHODCALLTYPE AddRef () override;
    ULONG STDMETHODCALLTYPE Release () override;

    HRESULT STDMETHODCALLTYPE AdviseSink (REFIID iid, IUnknown * unknown, DWORD mask) override;
    HRESULT STDMETHODCALLTYPE UnadviseSink (IUnknown * unknown) override;
    // The return value tells whether the request was handled, session how the lock itself went.
    // The sink's OnLockGranted runs inside this call, or later if the lock has to wait.
    HRESULT STDMETHODCALLTYPE RequestLock (DWORD flags, HRESULT * session) override;
    HRESULT STDMETHODCALLTYPE GetStatus (TS_STATUS * status) override;
    HRESULT STDMETHODCALLTYPE QueryInsert (LONG start, LONG end, ULONG count, LONG * resultStart, LONG * resultEnd) override;
    HRESULT STDMETHODCALLTYPE GetSelection (ULONG index, ULONG count, TS_SELECTION_ACP * selection, ULONG * fetched) override;
    HRESULT STDMETHODCALLTYPE SetSelection (ULONG count, const TS_SELECTION_ACP * selection) override;
    HRESULT STDMETHODCALLTYPE GetText (LONG start, LONG end, WCHAR * plain, ULONG plainRoom, ULONG * plainCount, TS_RUNINFO * runs, ULONG runRoom, ULONG * runCount, LONG * next) override;
    HRESULT STDMETHODCALLTYPE SetText (DWORD flags, LONG start, LONG end, const WCHAR * text, ULONG count, TS_TEXTCHANGE * change) override;
    HRESULT STDMETHODCALLTYPE GetFormattedText (LONG start, LONG end, IDataObject ** data) override;
    HRESULT STDMETHODCALLTYPE GetEmbedded (LONG, REFGUID, REFIID, IUnknown **) override;
    HRESULT STDMETHODCALLTYPE QueryInsertEmbedded (const GUID *, const FORMATETC *, BOOL * insertable) override;
    HRESULT STDMETHODCALLTYPE InsertEmbedded (DWORD, LONG, LONG, IDataObject *, TS_TEXTCHANGE *) override;
    HRESULT STDMETHODCALLTYPE InsertTextAtSelection (DWORD flags, const WCHAR * text, ULONG count, LONG * start, LONG * end, TS_TEXTCHANGE * change) override;
    HRESULT STDMETHODCALLTYPE InsertEmbeddedAtSelection (DWORD, IDataObject *, LONG *, LONG *, TS_TEXTCHANGE *) override;
    HRESULT STDMETHODCALLTYPE RequestSupportedAttrs (DWORD flags, ULONG count, const TS_ATTRID * attrs) override;
    HRESULT STDMETHODCALLTYPE RequestAttrsAtPosition (LONG pos, ULONG count, const TS_ATTRID * attrs, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE RequestAttrsTransitioningAtPosition (LONG, ULONG, const TS_ATTRID *, DWORD) override;
    HRESULT STDMETHODCALLTYPE FindNextAttrTransition (LONG, LONG, ULONG, const TS_ATTRID *, DWORD, LONG *, BOOL *, LONG *) override;
    HRESULT STDMETHODCALLTYPE RetrieveRequestedAttrs (ULONG count, TS_ATTRVAL * values, ULONG * fetched) override;
    HRESULT STDMETHODCALLTYPE GetEndACP (LONG * end) override;
    HRESULT STDMETHODCALLTYPE GetActiveView (TsViewCookie * view) override;
    HRESULT STDMETHODCALLTYPE GetACPFromPoint (TsViewCookie, const POINT *, DWORD, LONG *) override;
    HRESULT STDMETHODCALLTYPE GetTextExt (TsViewCookie view, LONG start, LONG end, RECT * rect, BOOL * clipped) override;
    HRESULT STDMETHODCALLTYPE GetScreenExt (TsViewCookie view, RECT * rect) override;
    HRESULT STDMETHODCALLTYPE GetWnd (TsViewCookie view, HWND * window) override;

    HRESULT STDMETHODCALLTYPE OnStartComposition (ITfCompositionView * view, BOOL * ok) override;
    HRESULT STDMETHODCALLTYPE OnUpdateComposition (ITfCompositionView * view, ITfRange * range) override;
    HRESULT STDMETHODCALLTYPE OnEndComposition (ITfCompositionView * view) override;

    // The edit control's side.
    void SetTextFromControl (const wchar_t text[], unsigned count);
    void SetSelectionFromControl (unsigned activeEnd, unsigned first, unsigned second);
    // Stores the rectangle and no more; the sink is not told of a layout change from here.
    void SetTextRect (const RECT & rect) { m_textRect = rect; }
    // Posts the composition record (after an edit).
    void PostComposition ();
    // Both parts are needed because ClearComposing zeroes the first character and leaves the
    // length. After it a composition of length 4 still has m_compositionLength 4, yet counts as
    // not composing.
    bool Composing () const { return m_compositionLength && m_composition[0]; }
    void ClearComposing () { m_composition[0] = 0; }
    void SetAttributes (const uint8_t attributes[], unsigned count);

    ITfContext * m_context = nullptr;
    TfEditCookie m_editCookie = 0;

private:
    virtual ~CImeTextStore();
    // All bits of type must be held. TS_LF_READ is 2 and TS_LF_READWRITE is 6, so a write lock
    // also passes a check for reading, while 2 & 6 gives 2 and a read lock fails a check for
    // writing.
    bool Locked (DWORD type) const { return m_locked && (m_lockType & type) == type; }
    // The vector keeps a closing null that is not part of the text: "hello" takes 6 elements and
    // ends at 5. It must never be empty, or the subtraction would wrap to the largest ULONG.
    ULONG TextEnd () const { return (ULONG)m_text.size() - 1; }
    void GrantPending ();
    void Replace (LONG start, LONG end, const WCHAR * text, ULONG count, TS_TEXTCHANGE * change);

    struct Attr {
        bool requested;
        GUID guid;
        VARIANT defaultValue;
        VARIANT value;
    };
    ULONG m_refs = 1;
    HWND m_window;
    ITextStoreACPSink * m_sink = nullptr;
    // May stay null: advising succeeds with a sink that refuses this interface.
    ITextStoreACPServices * m_services = nullptr;
    DWORD m_mask = 0;
    bool m_locked = false;
    DWORD m_lockType = 0;
    // A flag, not a queue: it can record that a write lock is waiting, but not how many callers
    // asked for one.
    bool m_pendingWrite = false;
    bool m_pendingLayout = false;
    Attr m_attrs[3] = {};
    bool m_compositionStarted = false;
    wchar_t m_composition[256] = {};
    unsigned m_compositionLength = 0;
    LONG m_compositionStart = 0, m_compositionEnd = 0;
    // One byte for each character of the composition, hence the same 256 entries as m_composition.
    uint8_t m_attributes[256] = {};
    bool m_attributesValid = false;
    // Starts with the closing null, so an empty store has its text end at 0.
    std::vector<wchar_t> m_text = { L'\0' };
    LONG m_selStart = 0, m_selEnd = 0;
    TsActiveSelEnd m_activeEnd = TS_AE_NONE;
    bool m_interim = false;
    RECT m_textRect = {};
};
