// The Text Services Framework back end: the framework's managers, the
// program's sinks that turn its reports into input records, and a text
// store mirroring the game's edit control.
#include "base/os/win32/ime/imetsf.h"

#include "base/os/win32/osinput.h"
#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Longest string, in characters and without its terminator, that is taken from the framework: it
// bounds a candidate, a reading and the composition copy in the text store.
constexpr unsigned MAX_STRING = 255;
// Room for the text of one candidate page: 10 candidates of 255 characters plus a terminator make
// 2560 wide characters, or 5120 bytes. UpdateCandidates caps the page and the strings to match, so
// raising either limit means raising this too.
constexpr unsigned CANDIDATE_TEXT_BYTES = 5120;
// Marks a sink that is not advised. Unadvise does nothing to the source for this value, so a
// failed Advise needs no special handling at teardown.
constexpr DWORD NO_COOKIE = (DWORD)-1;

// {037B2C25-480C-4D7F-B027-D6CA6B69788A}: the profile without the
// per-language candidate behaviour.
constexpr GUID PROFILE_NO_LANGUAGE_FLAG = { 0x037B2C25, 0x480C, 0x4D7F, { 0xB0, 0x27, 0xD6, 0xCA, 0x6B, 0x69, 0x78, 0x8A } };
// {414AC301-8D95-43C8-99D0-3F25E4076945}: simplified Chinese horizontal
// candidate element.
constexpr GUID CANDIDATES_HORIZONTAL = { 0x414AC301, 0x8D95, 0x43C8, { 0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45 } };
// OnActivated compares the category of an activation with this and ignores the other categories.
constexpr GUID CATEGORY_KEYBOARD = { 0x34745C63, 0xB2F0, 0x4784, { 0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31 } };
constexpr GUID COMPARTMENT_KOREAN = { 0x91656349, 0x4BA9, 0x4143, { 0xA1, 0xAE, 0x7F, 0xBC, 0x20, 0xB6, 0x31, 0xBC } };

// Releases a COM reference and nulls the caller's pointer. Because null is accepted, teardown can
// run over a half-built state, or run twice, without releasing anything a second time.
template <class T>
void ReleaseOf (T *& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// The state shared by the sinks, the text store and the IImeTsf functions. A null pointer means
// that the step creating the object has not run or has failed. The managers and documents come
// from IImeTsfStart; store, context, watcher and edit cookie stay empty until IImeTsfAttach.
struct TsfState {
    bool comInit = false;
    // Set at the beginning of IImeTsfStop and cleared again only when the whole state is replaced.
    // While it is set, Posting() is false and the sinks drop their records.
    bool shuttingDown = false;
    // While true, BeginUIElement leaves the text service to draw its own windows.
    bool suppressed = false;
    ITfThreadMgr * threadMgr = nullptr;
    ITfKeystrokeMgr * keystrokeMgr = nullptr;
    ITfMessagePump * pump = nullptr;
    ITfCategoryMgr * categoryMgr = nullptr;
    ITfDisplayAttributeMgr * displayMgr = nullptr;
    ITfInputProcessorProfiles * profiles = nullptr;
    // Filled by ActivateEx in IImeTsfAttach; CreateContext needs it to know on whose behalf the
    // context is made.
    TfClientId clientId = 0;
    // The document that gets the context with the text store. Focus moves between this one and
    // disabledDoc, which never has a context pushed, so there is no text for a service to edit
    // while input is disabled.
    ITfDocumentMgr * enabledDoc = nullptr;
    ITfDocumentMgr * disabledDoc = nullptr;
    CImeUIElementSink * uiSink = nullptr;
    CImeProfileSink * profileSink = nullptr;
    CImeCompartmentWatcher * watcher = nullptr;
    CImeTextStore * store = nullptr;
    ITfContext * context = nullptr;
    TfEditCookie editCookie = 0;
};

TsfState & S () {
    static TsfState s_state;
    return s_state;
}

// Asked before a block is posted, because callbacks can still arrive while IImeTsfStop unadvises
// the sinks. A caller that has already allocated a block must free it when this is false.
bool Posting () {
    return !S().shuttingDown;
}

// Drops the record while input is disabled, so code that enables input has to set the shared
// enabled flag before it asks for a status.
void PostStatus (uint32_t status, uint32_t language) {
    if (!Posting() || !IImeShared().enabled)
        return;
    IImePostRecord({ OSINPUT_IME_STATUS, 1, 0, status, language, 0 });
}

// Gives 0 when there is no profiles object or when the query leaves the variable untouched.
LANGID CurrentLanguage () {
    LANGID lang = 0;
    if (S().profiles)
        S().profiles->GetCurrentLanguage(&lang);
    return lang;
}

// The status of the watched compartments for the current language; in
// Korean only a change of the Korean conversion compartment counts (any
// compartment when changed is null).
void CompartmentStatus (CImeCompartmentWatcher * watcher, const GUID * changed) {
    uint32_t language = IImeLanguageOfLangId(CurrentLanguage());
    if (language == IME_LANG_KOR) {
        if (!changed || *changed == COMPARTMENT_KOREAN)
            PostStatus(watcher->Value(COMPARTMENT_KOREAN) == 1, language);
        // Returns for Korean even when nothing was posted; otherwise a change of the open/close
        // compartment would report its value as the Korean status.
        return;
    }
    // For the other languages a nonzero value counts as open and is reduced to 1.
    PostStatus(watcher->Value(GUID_COMPARTMENT_KEYBOARD_OPENCLOSE) ? 1 : 0, language);
}

// Rebuilds the set of watched compartments from the thread manager's global ones. It does nothing
// before IImeTsfAttach has made the watcher, so a profile activation that arrives earlier is
// harmless.
void WatchCompartments () {
    TsfState & s = S();
    if (!s.watcher || !s.threadMgr)
        return;
    ITfCompartmentMgr * mgr = nullptr;
    if (FAILED(s.threadMgr->GetGlobalCompartment(&mgr)) || !mgr)
        return;
    // Old entries go first. Without this, each profile activation would add another pair of
    // entries and one change would call back several times.
    s.watcher->Clear();
    s.watcher->Watch(mgr, GUID_COMPARTMENT_KEYBOARD_OPENCLOSE);
    s.watcher->Watch(mgr, COMPARTMENT_KOREAN);
    mgr->Release();
}

// Advises a sink on an object's source; the cookie stays NO_COOKIE on
// failure.
DWORD Advise (IUnknown * object, REFIID iid, IUnknown * sink) {
    ITfSource * source = nullptr;
    DWORD cookie = NO_COOKIE;
    if (object && SUCCEEDED(object->QueryInterface(IID_ITfSource, (void **)&source)) && source) {
        // The cookie is put back to NO_COOKIE on failure, since the source may have written to it
        // before failing.
        if (FAILED(source->AdviseSink(iid, sink, &cookie)))
            cookie = NO_COOKIE;
        source->Release();
    }
    return cookie;
}

// Takes the cookie by reference and resets it in all cases, so a repeated call does not unadvise
// twice. The object must still be alive here, which is why callers release it afterwards.
void Unadvise (IUnknown * object, DWORD & cookie) {
    ITfSource * source = nullptr;
    if (cookie != NO_COOKIE && object && SUCCEEDED(object->QueryInterface(IID_ITfSource, (void **)&source)) && source) {
        source->UnadviseSink(cookie);
        source->Release();
    }
    cookie = NO_COOKIE;
}

} // namespace

//===========================================================================
// UI elements.
CImeUIElementSink::CImeUIElementSink(ITfUIElementMgr * source)
    : TImeUnknown(IID_ITfUIElementSink), m_source(source) {
    if (m_source)
        m_source->AddRef();
}

// Gives back the reference the constructor took; that reference is what lets IImeTsfStart release
// its own pointer to the element manager straight away.
CImeUIElementSink::~CImeUIElementSink() {
    ReleaseOf(m_source);
}

// Looks an element up by its id and returns a reference the caller must release, or null when
// there is no manager or the id is unknown.
ITfUIElement * CImeUIElementSink::Element(DWORD id) {
    ITfUIElement * element = nullptr;
    if (!m_source || FAILED(m_source->GetUIElement(id, &element)))
        return nullptr;
    return element;
}

// QueryInterface as an expression: the result is a new reference for the caller to release, or
// null if the object is null or lacks the interface. The UI sink uses it to tell candidate lists
// from reading windows.
template <class T>
static T * As (IUnknown * object, REFIID iid) {
    T * result = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, (void **)&result)))
        return nullptr;
    return result;
}

// Decides who draws a new element. Setting show to FALSE tells the service to stay hidden because
// the program shows the content itself; this is done for candidate lists and reading windows, and
// other elements keep the default TRUE. Nothing is posted yet, as the content arrives with
// UpdateUIElement.
HRESULT CImeUIElementSink::BeginUIElement(DWORD id, BOOL * show) {
    if (!show)
        return E_INVALIDARG;
    *show = TRUE;
    if (S().suppressed)
        return S_OK;
    ITfUIElement * element = Element(id);
    if (!element)
        return S_OK;
    if (ITfCandidateListUIElement * list = As<ITfCandidateListUIElement>(element, IID_ITfCandidateListUIElement)) {
        *show = FALSE;
        // Counts lists begun and not yet ended, so that with two open at once the closing record
        // waits for the second to end.
        ++m_openCandidates;
        LANGID lang = CurrentLanguage();
        switch (IImeLanguageOfLangId(lang)) {
            case IME_LANG_JPN:
            case IME_LANG_CHT:
                m_vertical = 1;
                break;
            case IME_LANG_CHS: {
                GUID guid = {};
                // Only the one known horizontal element gives 0. Another GUID, or a failure to
                // read it, falls back to 1.
                m_vertical = SUCCEEDED(element->GetGUID(&guid)) && guid == CANDIDATES_HORIZONTAL ? 0 : 1;
                break;
            }
            default:
                m_vertical = 0;
                break;
        }
        list->Release();
    } else if (ITfReadingInformationUIElement * reading = As<ITfReadingInformationUIElement>(element, IID_ITfReadingInformationUIElement)) {
        *show = FALSE;
        reading->Release();
    }
    element->Release();
    return S_OK;
}

// Builds one block for the visible page and posts it: eight 32-bit words of header, then the
// candidate strings one after another, each with its terminator. The id is remembered first,
// because Behavior() later uses it to reach the list that was updated last.
void CImeUIElementSink::UpdateCandidates(DWORD id, ITfCandidateListUIElement * list) {
    m_candidateId = id;
    UINT count = 0;
    // Without a count no page can be worked out, so nothing is posted and the record sent before
    // stays current.
    if (FAILED(list->GetCount(&count)))
        return;
    DWORD flags = 0;
    list->GetUpdatedFlags(&flags);
    UINT pages = 0;
    std::vector<UINT> index;
    // Called with no buffer first, to learn the number of pages, and then again with a buffer of
    // that size.
    if (SUCCEEDED(list->GetPageIndex(nullptr, 0, &pages)) && pages) {
        // No more pages than candidates.
        pages = std::min(pages, std::max<UINT>(count, 1));
        index.resize(pages);
        if (FAILED(list->GetPageIndex(index.data(), pages, &pages)))
            index.clear();
        // The second call may report fewer pages than the first. Only entries that were really
        // filled are kept; after a failure the list is empty and stays so.
        index.resize(std::min<size_t>(index.size(), pages));
    }
    // The service says that its page index changed, which is the moment to impose the program's
    // own paging on it.
    if (flags & TF_CLUIE_PAGEINDEX) {
        // Fixed pages of 9 candidates, or of 10 when the service already
        // pages by 10.
        UINT size = 9;
        // One pair of neighbouring page starts exactly 10 apart is enough to choose 10. The order
        // is checked before subtracting because the values are unsigned and a decreasing pair
        // would wrap around.
        for (size_t i = 0; i + 1 < index.size(); ++i)
            if (index[i + 1] >= index[i] && index[i + 1] - index[i] == 10)
                size = 10;
        index.clear();
        // Page starts for 20 candidates come out as 0, 9, 18 with pages of 9, or as 0, 10 with
        // pages of 10. With no candidates the index stays empty and is not sent to the service.
        for (UINT start = 0; start < count; start += size)
            index.push_back(start);
        if (!index.empty())
            list->SetPageIndex(index.data(), (UINT)index.size());
    }
    UINT selection = 0;
    // All bits set stands for no known selection; 0 would wrongly mark the first candidate.
    if (FAILED(list->GetSelection(&selection)))
        selection = (UINT)-1;
    UINT page = 0;
    list->GetCurrentPage(&page);
    UINT pageStart = page < index.size() ? index[page] : 0;
    // The last page has no following start and runs to the end of the list. With 23 candidates and
    // starts 0, 9, 18, page 2 covers 18 up to but not including 23.
    UINT pageEnd = page + 1 < index.size() ? index[page + 1] : count;
    // Limits the page to 10 candidates, which is what the text room is sized for, and to the real
    // count, in case the page index is older than the list.
    pageEnd = std::min({ pageEnd, count, pageStart + 10 });
    // A start beyond the list is pulled back to its end, so the loop below runs zero times and the
    // start in the header stays within the count.
    pageStart = std::min(pageStart, pageEnd);
    // 32 bytes hold the eight header words. The block always has the full text room, whatever the
    // amount used; the last header word gives the used bytes.
    uint8_t * block = (uint8_t *)ALLOCZERO(32 + CANDIDATE_TEXT_BYTES);
    wchar_t * text = (wchar_t *)(block + 32);
    uint32_t room = CANDIDATE_TEXT_BYTES / sizeof(wchar_t), used = 0, copied = 0;
    for (UINT i = pageStart; i < pageEnd; ++i) {
        BSTR candidate = nullptr;
        if (FAILED(list->GetString(i, &candidate)))
            candidate = nullptr;
        std::wstring s;
        // Drops spaces and control characters (codes up to 32). The 255 limit counts the
        // characters kept, not those read.
        for (const wchar_t * p = candidate; p && *p && s.size() < MAX_STRING; ++p)
            if (*p > 32)
                s += *p;
        // The string belongs to the caller after GetString, and SysFreeString accepts null, so the
        // failed case needs no branch.
        SysFreeString(candidate);
        // A candidate is copied whole or not at all, so the text part always ends on a terminator.
        // Ten strings of full length use exactly 2560 characters and still fit.
        if (used + s.size() + 1 > room)
            break;
        std::memcpy(text + used, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
        used += (uint32_t)s.size() + 1;
        ++copied;
    }
    // The word before the copied count is never below 9: 5 copied candidates give 9 there and 5 in
    // the next word, while 10 give 10 in both. Count, selection and page start refer to the whole
    // list.
    uint32_t header[8] = { m_vertical, count, IImeShared().languageFlag, selection, pageStart, std::max<uint32_t>(copied, 9), copied, used * (uint32_t)sizeof(wchar_t) };
    std::memcpy(block, header, sizeof(header));
    // Checked after the service calls and before the shared state changes; a block that is not
    // posted has to be freed here.
    if (!Posting()) {
        MemFree(block);
        return;
    }
    // The first update after a list opens sends the opened message and later ones send the changed
    // message. EndUIElement resets the flag once the last list has closed.
    IImePostBlock(m_candidateShown ? MSG_TSF_CANDIDATES_CHANGED : MSG_TSF_CANDIDATES_OPENED, block);
    m_candidateShown = true;
    IImeShared().candidateOpen = true;
}

// Reads the element's current content and posts it as a block, either through UpdateCandidates or
// as the reading string below. An id that no longer resolves is treated as success, since there is
// nothing left to show.
HRESULT CImeUIElementSink::UpdateUIElement(DWORD id) {
    ITfUIElement * element = Element(id);
    if (!element)
        return S_OK;
    if (ITfCandidateListUIElement * list = As<ITfCandidateListUIElement>(element, IID_ITfCandidateListUIElement)) {
        UpdateCandidates(id, list);
        list->Release();
    } else if (ITfReadingInformationUIElement * reading = As<ITfReadingInformationUIElement>(element, IID_ITfReadingInformationUIElement)) {
        BSTR string = nullptr;
        BOOL vertical = FALSE;
        UINT error = 0;
        if (SUCCEEDED(reading->GetString(&string))) {
            reading->IsVerticalOrderPreferred(&vertical);
            reading->GetErrorIndex(&error);
            // A successful call may still hand back a null string, which counts as an empty
            // reading. Longer strings are cut to 255 characters.
            UINT count = string ? std::min<UINT>(SysStringLen(string), MAX_STRING) : 0;
            // Four header words, then a 32-bit slot for each character: a reading of 3 characters
            // takes 16 + 12 = 28 bytes, and 12 is the last header word.
            uint8_t * block = (uint8_t *)ALLOCZERO(16 + 4 * count);
            uint32_t header[4] = { vertical ? 0u : 1u, count, error, 4 * count };
            std::memcpy(block, header, sizeof(header));
            // Copies the two bytes of a character into the low half of its slot. The upper half is
            // zero only because the block was allocated zeroed.
            for (UINT i = 0; i < count; ++i)
                std::memcpy(block + 16 + 4 * i, &string[i], sizeof(wchar_t));
            SysFreeString(string);
            if (Posting()) {
                IImePostBlock(MSG_TSF_READING, block);
                m_readingShown = true;
            } else {
                MemFree(block);
            }
        }
        reading->Release();
    }
    element->Release();
    return S_OK;
}

// Mirrors BeginUIElement: the closing message goes out when no candidate list remains open, while
// a reading window posts its own at once.
HRESULT CImeUIElementSink::EndUIElement(DWORD id) {
    ITfUIElement * element = Element(id);
    if (!element)
        return S_OK;
    if (ITfCandidateListUIElement * list = As<ITfCandidateListUIElement>(element, IID_ITfCandidateListUIElement)) {
        // An element that began while suppressed was not counted, so its end may find the count
        // already at 0; the test keeps it from wrapping.
        if (m_openCandidates)
            --m_openCandidates;
        if (!m_openCandidates) {
            m_candidateShown = false;
            IImeShared().candidateOpen = false;
            if (Posting())
                IImePostBlock(MSG_TSF_CANDIDATES_CLOSED, nullptr);
        }
        list->Release();
    } else if (ITfReadingInformationUIElement * reading = As<ITfReadingInformationUIElement>(element, IID_ITfReadingInformationUIElement)) {
        m_readingShown = false;
        if (Posting())
            IImePostBlock(MSG_TSF_READING_CLOSED, nullptr);
        reading->Release();
    }
    element->Release();
    return S_OK;
}

// Gives access to the actions on the candidate list updated last. Returns a reference the caller
// must release, or null when that list is gone or offers no such actions.
ITfCandidateListUIElementBehavior * CImeUIElementSink::Behavior() {
    ITfUIElement * element = Element(m_candidateId);
    if (!element)
        return nullptr;
    ITfCandidateListUIElementBehavior * behavior = As<ITfCandidateListUIElementBehavior>(element, IID_ITfCandidateListUIElementBehavior);
    element->Release();
    return behavior;
}

//===========================================================================
// Profile activations.
HRESULT CImeProfileSink::OnActivated(DWORD profileType, LANGID langid, REFCLSID, REFGUID catid, REFGUID profile, HKL, DWORD flags) {
    if (!(flags & TF_IPSINK_FLAG_ACTIVE) || catid != CATEGORY_KEYBOARD)
        return S_OK;
    if (profileType == TF_PROFILETYPE_KEYBOARDLAYOUT) {
        PostStatus(0, IME_LANG_NONE);
        return S_OK;
    }
    // Status 0 announces the new language first. The shared language flag set next is what
    // UpdateCandidates puts into its header.
    PostStatus(0, IImeLanguageOfLangId(langid));
    IImeShared().languageFlag = profile == PROFILE_NO_LANGUAGE_FLAG ? 0 : 1;
    // Done after each activation so that the watcher holds fresh references and a fresh
    // subscription.
    WatchCompartments();
    return S_OK;
}

//===========================================================================
// Compartments.
CImeCompartmentWatcher::CImeCompartmentWatcher(FImeCompartmentChange callback, void * user)
    : TImeUnknown(IID_ITfCompartmentEventSink), m_callback(callback), m_user(user) {
    // Room for a few entries up front; WatchCompartments uses two.
    m_entries.reserve(10);
}

CImeCompartmentWatcher::~CImeCompartmentWatcher() {
    Clear();
}

// Forwards the GUID that changed without its value, so the callback has to read the value through
// Value().
HRESULT CImeCompartmentWatcher::OnChange(REFGUID guid) {
    if (m_callback)
        m_callback(this, guid, m_user);
    return S_OK;
}

// Adds a compartment and subscribes to its changes. The entry keeps the reference that
// GetCompartment returned until Clear(). If only the subscription fails, the entry stays with
// NO_COOKIE and its value can still be read.
bool CImeCompartmentWatcher::Watch(ITfCompartmentMgr * mgr, const GUID & guid) {
    Entry entry = { guid, nullptr, NO_COOKIE };
    if (FAILED(mgr->GetCompartment(guid, &entry.compartment)) || !entry.compartment)
        return false;
    entry.cookie = Advise(entry.compartment, IID_ITfCompartmentEventSink, static_cast<ITfCompartmentEventSink *>(this));
    m_entries.push_back(entry);
    return true;
}

// Unsubscribes before releasing, since Unadvise needs the compartment to reach its source.
void CImeCompartmentWatcher::Clear() {
    for (Entry & e : m_entries) {
        Unadvise(e.compartment, e.cookie);
        ReleaseOf(e.compartment);
    }
    m_entries.clear();
}

// Reads the compartment live and caches nothing. A GUID that is not watched gives 0, the same as
// an unset compartment.
uint32_t CImeCompartmentWatcher::Value(const GUID & guid) {
    for (Entry & e : m_entries)
        if (e.guid == guid)
            return IImeTsfCompartmentValue(e.compartment);
    return 0;
}

uint32_t IImeTsfCompartmentValue (ITfCompartment * compartment) {
    VARIANT var;
    VariantInit(&var);
    if (!compartment || FAILED(compartment->GetValue(&var)))
        return 0;
    // A compartment nobody has set holds no value: it reads as 0.
    uint32_t value = var.vt == VT_I4 ? (uint32_t)var.lVal : 0;
    VariantClear(&var);
    return value;
}

//===========================================================================
// The data object of a formatted text: one CF_UNICODETEXT text.
namespace {

// Holds its own copy of the text, so the object stays valid after the store's text changes or the
// lock ends. It serves one format and has no enumeration, notifications or writing.
class CTextData : public TImeUnknown<IDataObject> {
public:
    explicit CTextData(std::wstring text)
        : TImeUnknown(IID_IDataObject), m_text(std::move(text)) {}
    // Includes the terminator: a text of 2 characters needs 6 bytes. GetData and GetDataHere both
    // rely on c_str() providing that many.
    SIZE_T Bytes () const { return (m_text.size() + 1) * sizeof(wchar_t); }
    // The common test for the three query methods. The medium field is a set of flags, so a caller
    // that accepts several media passes as long as global memory is among them.
    static HRESULT Check (const FORMATETC * format) {
        if (!format || format->cfFormat != CF_UNICODETEXT || format->dwAspect != DVASPECT_CONTENT || format->lindex != -1)
            return DV_E_FORMATETC;
        if (!(format->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetData (FORMATETC * format, STGMEDIUM * medium) override {
        HRESULT hr = Check(format);
        if (FAILED(hr) || !medium)
            return FAILED(hr) ? hr : E_INVALIDARG;
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Bytes());
        if (!global)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(global), m_text.c_str(), Bytes());
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        // With no release object set, the receiver owns the memory and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    // Writes into memory the caller owns, so unlike GetData it must check the size first and fails
    // rather than cutting the text.
    HRESULT STDMETHODCALLTYPE GetDataHere (FORMATETC * format, STGMEDIUM * medium) override {
        HRESULT hr = Check(format);
        if (FAILED(hr))
            return hr;
        if (!medium || medium->tymed != TYMED_HGLOBAL)
            return DV_E_TYMED;
        if (GlobalSize(medium->hGlobal) < Bytes())
            return STG_E_MEDIUMFULL;
        std::memcpy(GlobalLock(medium->hGlobal), m_text.c_str(), Bytes());
        GlobalUnlock(medium->hGlobal);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData (FORMATETC * format) override { return Check(format); }
    // There is a single rendering, independent of any device, so the answer is that the format is
    // equivalent to the one asked about; the interface wants the target device field nulled in
    // that case.
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc (FORMATETC *, FORMATETC * out) override {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData (FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc (DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise (FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise (DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise (IEnumSTATDATA **) override { return E_NOTIMPL; }

private:
    std::wstring m_text;
};

// {372E0716-974F-40AC-A088-08CDC92EBFBC}, {6BAB707F-8785-4C39-8B52-96F878303FFB}, {6BBA8195-046F-4EA9-B311-97FD66C4274B}
constexpr GUID ATTR_GUIDS[3] = {
    { 0x372E0716, 0x974F, 0x40AC, { 0xA0, 0x88, 0x08, 0xCD, 0xC9, 0x2E, 0xBF, 0xBC } },
    { 0x6BAB707F, 0x8785, 0x4C39, { 0x8B, 0x52, 0x96, 0xF8, 0x78, 0x30, 0x3F, 0xFB } },
    { 0x6BBA8195, 0x046F, 0x4EA9, { 0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B } },
};

} // namespace

//===========================================================================
CImeTextStore::CImeTextStore(HWND window)
    : m_window(window) {
    // Needs the category manager, so IImeTsfStart has to come before the store is built. Without
    // it the atom stays 0.
    TfGuidAtom nullAtom = 0;
    if (S().categoryMgr)
        S().categoryMgr->RegisterGUID(GUID_NULL, &nullAtom);
    for (unsigned i = 0; i < 3; ++i) {
        m_attrs[i].guid = ATTR_GUIDS[i];
        VariantInit(&m_attrs[i].defaultValue);
        VariantInit(&m_attrs[i].value);
        // The third attribute is a boolean and the first two are integers; the first starts out as
        // the atom registered for GUID_NULL.
        m_attrs[i].defaultValue.vt = i == 2 ? VT_BOOL : VT_I4;
        if (i == 0)
            m_attrs[i].defaultValue.lVal = (LONG)nullAtom;
    }
}

CImeTextStore::~CImeTextStore() {
    ReleaseOf(m_services);
    ReleaseOf(m_sink);
}

// The store has two interface bases at different addresses, so each request must be answered with
// the matching cast. IUnknown always goes through ITextStoreACP, because COM compares objects by
// that pointer and it has to be the same every time.
HRESULT CImeTextStore::QueryInterface(REFIID iid, void ** out) {
    if (iid == IID_IUnknown || iid == IID_ITextStoreACP)
        *out = static_cast<ITextStoreACP *>(this);
    else if (iid == IID_ITfContextOwnerCompositionSink)
        *out = static_cast<ITfContextOwnerCompositionSink *>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CImeTextStore::AddRef() {
    return ++m_refs;
}

ULONG CImeTextStore::Release() {
    // The count is copied before the delete, as the member is gone afterwards.
    ULONG refs = --m_refs;
    if (!refs)
        delete this;
    return refs;
}

// Accepts a single sink. Advising the same object again only changes its mask, while a different
// one is refused until UnadviseSink has run.
HRESULT CImeTextStore::AdviseSink(REFIID iid, IUnknown * unknown, DWORD mask) {
    if (!unknown || iid != IID_ITextStoreACPSink)
        return E_INVALIDARG;
    IUnknown * identity = nullptr;
    unknown->QueryInterface(IID_IUnknown, (void **)&identity);
    IUnknown * current = nullptr;
    if (m_sink)
        m_sink->QueryInterface(IID_IUnknown, (void **)&current);
    // Interface pointers to one object may differ, so the objects are compared through IUnknown.
    // The comparison is finished before both temporary references are released.
    bool same = current && current == identity;
    ReleaseOf(identity);
    ReleaseOf(current);
    if (same) {
        m_mask = mask;
        return S_OK;
    }
    if (m_sink)
        return CONNECT_E_ADVISELIMIT;
    if (FAILED(unknown->QueryInterface(IID_ITextStoreACPSink, (void **)&m_sink)) || !m_sink) {
        m_sink = nullptr;
        return E_INVALIDARG;
    }
    // The services interface is optional; a sink without it is still accepted.
    if (FAILED(m_sink->QueryInterface(IID_ITextStoreACPServices, (void **)&m_services)))
        m_services = nullptr;
    m_mask = mask;
    return S_OK;
}

// Removes the sink only if it is the same object as the advised one, and clears the mask so that a
// later sink starts fresh.
HRESULT CImeTextStore::UnadviseSink(IUnknown * unknown) {
    if (!unknown || !m_sink)
        return CONNECT_E_NOCONNECTION;
    IUnknown *identity = nullptr, *current = nullptr;
    unknown->QueryInterface(IID_IUnknown, (void **)&identity);
    m_sink->QueryInterface(IID_IUnknown, (void **)&current);
    bool same = identity && identity == current;
    ReleaseOf(identity);
    ReleaseOf(current);
    if (!same)
        return CONNECT_E_NOCONNECTION;
    ReleaseOf(m_services);
    ReleaseOf(m_sink);
    m_mask = 0;
    return S_OK;
}

// Delivers what had to wait for a session to end: first a write lock asked for during a read
// session, then the layout report for text that was replaced. It must run with no lock held.
void CImeTextStore::GrantPending() {
    if (m_pendingWrite && m_sink) {
        // Each flag is cleared before its callback. The sink may ask for a lock from inside the
        // callback, which leads back here through RequestLock, and a flag still set would then be
        // delivered again.
        m_pendingWrite = false;
        m_locked = true;
        m_lockType = TS_LF_READWRITE;
        m_sink->OnLockGranted(TS_LF_READWRITE);
        m_locked = false;
        m_lockType = 0;
    }
    if (m_pendingLayout && m_sink) {
        m_pendingLayout = false;
        // Comes after the write session, so a change made in that session is covered by the same
        // report.
        m_sink->OnLayoutChange(TS_LC_CHANGE, 0);
    }
}

// Runs a sink's session under a lock. When the store is free, the session runs inside this call
// and its result goes to session. While a session is running, a synchronous request is refused, a
// write request during a read is queued for GrantPending, and anything else fails.
HRESULT CImeTextStore::RequestLock(DWORD flags, HRESULT * session) {
    if (!m_sink)
        return E_UNEXPECTED;
    if (!session)
        return E_INVALIDARG;
    if (!m_locked) {
        m_locked = true;
        // Keeps only the access bits: a synchronous read/write request, 1 + 6 = 7, is stored as 6,
        // so that Locked() and the comparison with TS_LF_READ below see a pure access type.
        m_lockType = flags & TS_LF_READWRITE;
        *session = m_sink->OnLockGranted(m_lockType);
        m_locked = false;
        m_lockType = 0;
        GrantPending();
        return S_OK;
    }
    // The refusal travels in session while the call itself returns S_OK, because the request was
    // understood and merely could not be granted now.
    if (flags & TS_LF_SYNC) {
        *session = TS_E_SYNCHRONOUS;
        return S_OK;
    }
    if ((flags & TS_LF_READWRITE) == TS_LF_READWRITE && m_lockType == TS_LF_READ) {
        m_pendingWrite = true;
        *session = TS_S_ASYNC;
        return S_OK;
    }
    return E_FAIL;
}

// Reports no dynamic flags, so the document is neither read-only nor loading.
HRESULT CImeTextStore::GetStatus(TS_STATUS * status) {
    if (!status)
        return E_INVALIDARG;
    status->dwDynamicFlags = 0;
    status->dwStaticFlags = TS_SS_REGIONS;
    return S_OK;
}

// Agrees to replace any valid range and returns it unchanged. Reversed ranges and those outside
// the text are refused, not clamped.
HRESULT CImeTextStore::QueryInsert(LONG start, LONG end, ULONG, LONG * resultStart, LONG * resultEnd) {
    if (start < 0 || start > end || end > (LONG)TextEnd())
        return E_INVALIDARG;
    if (resultStart)
        *resultStart = start;
    if (resultEnd)
        *resultEnd = end;
    return S_OK;
}

HRESULT CImeTextStore::GetSelection(ULONG index, ULONG count, TS_SELECTION_ACP * selection, ULONG * fetched) {
    if (!selection || !fetched)
        return E_INVALIDARG;
    *fetched = 0;
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    // The store has one selection; 0, 1 and the default index all lead to it.
    if (index != 0 && index != 1 && index != (ULONG)TF_DEFAULT_SELECTION)
        return E_INVALIDARG;
    if (!count)
        return S_OK;
    selection->acpStart = m_selStart;
    selection->acpEnd = m_selEnd;
    selection->style.fInterimChar = m_interim;
    // An interim character has no active end. Otherwise anything except an explicit start is
    // reported as the end, which includes the state left by a starting composition.
    selection->style.ase = m_interim ? TS_AE_NONE : m_activeEnd == TS_AE_START ? TS_AE_START
                                                                               : TS_AE_END;
    *fetched = 1;
    return S_OK;
}

HRESULT CImeTextStore::SetSelection(ULONG count, const TS_SELECTION_ACP * selection) {
    if (!Locked(TS_LF_READWRITE))
        return TS_E_NOLOCK;
    if (!count || !selection)
        return E_INVALIDARG;
    LONG end = (LONG)TextEnd();
    // The start is clamped first and then serves as the lower limit for the end, so the selection
    // cannot come out reversed: 8 to 3 in a text of 10 becomes 8 to 8.
    m_selStart = std::clamp<LONG>(selection->acpStart, 0, end);
    m_selEnd = std::clamp<LONG>(selection->acpEnd, m_selStart, end);
    m_interim = selection->style.fInterimChar != FALSE;
    m_activeEnd = selection->style.ase;
    // During a composition no separate record is sent; the block from PostComposition carries the
    // selection in its header.
    if (!Composing() && IImeShared().enabled && Posting())
        IImePostRecord({ OSINPUT_IME_SELECTION, (int32_t)m_activeEnd, 0, (uint32_t)m_selStart, (uint32_t)m_selEnd, 0 });
    return S_OK;
}

// Returns the text as a single plain run. A negative end means up to the end of the text. If the
// buffer is too small, next tells the caller where to go on: from 2 to the end of 10 characters
// with room for 4, it copies 4 and sets next to 6.
HRESULT CImeTextStore::GetText(LONG start, LONG end, WCHAR * plain, ULONG plainRoom, ULONG * plainCount, TS_RUNINFO * runs, ULONG runRoom, ULONG * runCount, LONG * next) {
    if (!plainCount || !runCount || !next)
        return E_INVALIDARG;
    *plainCount = *runCount = 0;
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    LONG textEnd = (LONG)TextEnd();
    if (start < 0 || start > textEnd)
        return TS_E_INVALIDPOS;
    if (end < 0 || end > textEnd)
        end = textEnd;
    if (end < start)
        return TS_E_INVALIDPOS;
    ULONG count = (ULONG)(end - start);
    // Without a buffer the run still describes the whole range and next reaches its end, while the
    // plain count stays 0.
    if (plain)
        count = std::min(count, plainRoom);
    if (plain && count)
        std::memcpy(plain, m_text.data() + start, count * sizeof(WCHAR));
    *plainCount = plain ? count : 0;
    if (runs && runRoom) {
        runs[0].type = TS_RT_PLAIN;
        runs[0].uCount = count;
        *runCount = 1;
    }
    *next = start + (LONG)count;
    return S_OK;
}

// The place where sessions change the text. The caller must hold the write lock and pass 0 <=
// start <= end within the text. The selection then covers the new text: putting 3 characters in
// place of 2 to 4 selects 2 to 5 and reports old end 4, new end 5.
void CImeTextStore::Replace(LONG start, LONG end, const WCHAR * text, ULONG count, TS_TEXTCHANGE * change) {
    m_text.erase(m_text.begin() + start, m_text.begin() + end);
    if (count)
        m_text.insert(m_text.begin() + start, text, text + count);
    m_selStart = start;
    m_selEnd = start + (LONG)count;
    if (change) {
        change->acpStart = start;
        change->acpOldEnd = end;
        change->acpNewEnd = m_selEnd;
    }
    // The sink cannot be told of the layout change while it holds the lock, so this only leaves a
    // note for GrantPending.
    m_pendingLayout = true;
}

// Selects the clamped range and then inserts over it, so the edit shares its path with
// InsertTextAtSelection. The query-only bit is removed, since it would turn the edit into a mere
// question.
HRESULT CImeTextStore::SetText(DWORD flags, LONG start, LONG end, const WCHAR * text, ULONG count, TS_TEXTCHANGE * change) {
    if (!Locked(TS_LF_READWRITE))
        return TS_E_NOLOCK;
    LONG textEnd = (LONG)TextEnd();
    m_selStart = std::clamp<LONG>(start, 0, textEnd);
    m_selEnd = std::clamp<LONG>(end, m_selStart, textEnd);
    LONG s, e;
    return InsertTextAtSelection(flags & ~TS_IAS_QUERYONLY, text, count, &s, &e, change);
}

HRESULT CImeTextStore::GetFormattedText(LONG start, LONG end, IDataObject ** data) {
    if (!data)
        return E_INVALIDARG;
    *data = nullptr;
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    LONG textEnd = (LONG)TextEnd();
    if (start < 0 || start > textEnd)
        return TS_E_INVALIDPOS;
    if (end < 0 || end > textEnd)
        end = textEnd;
    // A reversed range gives an empty text here, whereas GetText rejects it.
    end = std::max(end, start);
    *data = new CTextData(std::wstring(m_text.data() + start, m_text.data() + end));
    return S_OK;
}

HRESULT CImeTextStore::GetEmbedded(LONG, REFGUID, REFIID, IUnknown ** out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT CImeTextStore::QueryInsertEmbedded(const GUID *, const FORMATETC *, BOOL * insertable) {
    if (insertable)
        *insertable = FALSE;
    return S_OK;
}

HRESULT CImeTextStore::InsertEmbedded(DWORD, LONG, LONG, IDataObject *, TS_TEXTCHANGE *) {
    return E_NOTIMPL;
}

// Replaces the selection, or in query-only mode just reports where the text would go. Refusing to
// query contradicts both query-only mode and a missing text, so these combinations are invalid.
HRESULT CImeTextStore::InsertTextAtSelection(DWORD flags, const WCHAR * text, ULONG count, LONG * start, LONG * end, TS_TEXTCHANGE * change) {
    if ((flags & TF_IAS_NOQUERY) && ((flags & TS_IAS_QUERYONLY) || !text))
        return E_INVALIDARG;
    if (!Locked(TS_LF_READWRITE))
        return TS_E_NOLOCK;
    if (flags & TS_IAS_QUERYONLY) {
        if (start)
            *start = m_selStart;
        if (end)
            *end = m_selEnd;
        return S_OK;
    }
    if (count && !text)
        return E_INVALIDARG;
    Replace(m_selStart, m_selEnd, text, count, change);
    // Replace has moved the selection onto the new text, so start and end describe what was
    // inserted, not what was there before.
    if (start)
        *start = change ? change->acpStart : m_selStart;
    if (end)
        *end = m_selEnd;
    return S_OK;
}

HRESULT CImeTextStore::InsertEmbeddedAtSelection(DWORD, IDataObject *, LONG *, LONG *, TS_TEXTCHANGE *) {
    return E_NOTIMPL;
}

HRESULT CImeTextStore::RequestSupportedAttrs(DWORD flags, ULONG count, const TS_ATTRID * attrs) {
    if (count && !attrs)
        return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i)
        for (Attr & a : m_attrs)
            if (a.guid == attrs[i]) {
                a.requested = true;
                VariantClear(&a.value);
                if (flags & TS_ATTR_FIND_WANT_VALUE)
                    a.value.vt = VT_EMPTY;
                else
                    VariantCopy(&a.value, &a.defaultValue);
            }
    return S_OK;
}

HRESULT CImeTextStore::RequestAttrsAtPosition(LONG, ULONG count, const TS_ATTRID * attrs, DWORD flags) {
    return RequestSupportedAttrs(flags, count, attrs);
}

HRESULT CImeTextStore::RequestAttrsTransitioningAtPosition(LONG, ULONG, const TS_ATTRID *, DWORD) {
    return E_NOTIMPL;
}

HRESULT CImeTextStore::FindNextAttrTransition(LONG, LONG, ULONG, const TS_ATTRID *, DWORD, LONG *, BOOL * found, LONG *) {
    if (found)
        *found = FALSE;
    return E_NOTIMPL;
}

// Hands out the attributes marked by an earlier request and clears their marks. If the caller has
// room for 2 of 3, the third stays marked for the next call.
HRESULT CImeTextStore::RetrieveRequestedAttrs(ULONG count, TS_ATTRVAL * values, ULONG * fetched) {
    if (!values || !fetched)
        return E_INVALIDARG;
    *fetched = 0;
    for (Attr & a : m_attrs) {
        if (!a.requested || *fetched >= count)
            continue;
        TS_ATTRVAL & v = values[(*fetched)++];
        v.idAttr = a.guid;
        v.dwOverlapId = 0;
        // The caller's array is treated as uninitialised memory; VariantCopy clears its target
        // first and so needs a valid variant there.
        VariantInit(&v.varValue);
        VariantCopy(&v.varValue, &a.value);
        a.requested = false;
    }
    return S_OK;
}

HRESULT CImeTextStore::GetEndACP(LONG * end) {
    if (!end)
        return E_INVALIDARG;
    if (!Locked(TS_LF_READ))
        return TS_E_NOLOCK;
    *end = m_selEnd;
    return S_OK;
}

// There is one view, numbered 0, which is why the other methods ignore the cookie they are given.
HRESULT CImeTextStore::GetActiveView(TsViewCookie * view) {
    if (!view)
        return E_INVALIDARG;
    *view = 0;
    return S_OK;
}

HRESULT CImeTextStore::GetACPFromPoint(TsViewCookie, const POINT *, DWORD, LONG *) {
    return E_NOTIMPL;
}

// Answers with the rectangle of the whole text, whatever range is asked for. It is kept in client
// coordinates, cut to the client area and converted to screen coordinates. A text from 80 to 120
// in a client area 100 wide gives 80 to 100, marked as clipped.
HRESULT CImeTextStore::GetTextExt(TsViewCookie, LONG, LONG, RECT * rect, BOOL * clipped) {
    if (!rect || !clipped)
        return E_INVALIDARG;
    if (!m_window)
        return TS_E_NOLAYOUT;
    RECT client = {};
    GetClientRect(m_window, &client);
    RECT text = m_textRect;
    RECT inside = {};
    *clipped = !IntersectRect(&inside, &text, &client) || !EqualRect(&inside, &text);
    if (*clipped)
        text = inside;
    // Two points, because a RECT is converted as its top left and bottom right corners.
    MapWindowPoints(m_window, nullptr, (POINT *)&text, 2);
    *rect = text;
    return S_OK;
}

HRESULT CImeTextStore::GetScreenExt(TsViewCookie, RECT * rect) {
    if (!rect)
        return E_INVALIDARG;
    if (!m_window)
        return TS_E_NOLAYOUT;
    GetClientRect(m_window, rect);
    MapWindowPoints(m_window, nullptr, (POINT *)rect, 2);
    return S_OK;
}

HRESULT CImeTextStore::GetWnd(TsViewCookie, HWND * window) {
    if (!window)
        return E_INVALIDARG;
    *window = m_window;
    return S_OK;
}

// Accepts every composition. The active end is reset only when none was running, so a nested start
// leaves it alone.
HRESULT CImeTextStore::OnStartComposition(ITfCompositionView *, BOOL * ok) {
    if (!m_compositionStarted)
        m_activeEnd = TS_AE_NONE;
    m_compositionStarted = true;
    if (ok)
        *ok = TRUE;
    return S_OK;
}

// Copies the composed part of the text and notes its range for PostComposition. A missing range
// leaves the previous values in place.
HRESULT CImeTextStore::OnUpdateComposition(ITfCompositionView *, ITfRange * range) {
    ITfRangeACP * acp = As<ITfRangeACP>(range, IID_ITfRangeACP);
    if (!acp)
        return S_OK;
    LONG start = 0, length = 0;
    acp->GetExtent(&start, &length);
    acp->Release();
    start = std::clamp<LONG>(start, 0, (LONG)TextEnd());
    // Depends on the start being clamped already. The 255 limit leaves index 255 for the
    // terminator, and it shortens the noted range too.
    length = std::clamp<LONG>(length, 0, std::min<LONG>((LONG)TextEnd() - start, MAX_STRING));
    std::memcpy(m_composition, m_text.data() + start, length * sizeof(wchar_t));
    m_composition[length] = 0;
    m_compositionLength = (unsigned)length;
    m_compositionStart = start;
    m_compositionEnd = start + length;
    return S_OK;
}

HRESULT CImeTextStore::OnEndComposition(ITfCompositionView *) {
    if (m_compositionEnd > m_compositionStart)
        m_selEnd = m_selStart;
    m_compositionStarted = false;
    m_composition[0] = 0;
    m_compositionLength = 0;
    // Leaves an empty range behind, so a second end without an update in between does not touch
    // the selection again.
    m_compositionStart = m_compositionEnd;
    return S_OK;
}

// Takes over the text of the game's edit control. The lock state is saved and restored because the
// control may be updated while a sink's session is running.
void CImeTextStore::SetTextFromControl(const wchar_t text[], unsigned count) {
    bool locked = m_locked;
    DWORD type = m_lockType;
    m_locked = true;
    m_lockType = TS_LF_READWRITE;
    // Stops at the first terminator or after count characters, so the source need not be
    // terminated.
    m_text.assign(text, text + wcsnlen(text, count));
    m_text.push_back(L'\0');
    // The new text may be shorter than the old one; the selection is pulled back so that later
    // edits stay inside it.
    m_selStart = std::min<LONG>(m_selStart, (LONG)TextEnd());
    m_selEnd = std::clamp<LONG>(m_selEnd, m_selStart, (LONG)TextEnd());
    m_locked = locked;
    m_lockType = type;
    // Inside a running session the pending work is left to the RequestLock call that owns it.
    if (!m_locked)
        GrantPending();
}

// Accepts the two ends in either order: 7 and 3 select 3 to 7. Nothing is posted, so a selection
// coming from the game is not echoed back to it.
void CImeTextStore::SetSelectionFromControl(unsigned activeEnd, unsigned first, unsigned second) {
    m_activeEnd = (TsActiveSelEnd)activeEnd;
    LONG end = (LONG)TextEnd();
    m_selStart = std::min<LONG>((LONG)std::min(first, second), end);
    m_selEnd = std::min<LONG>((LONG)std::max(first, second), end);
}

// Codes 0 to 5 are kept and larger ones become 6. The table is cleared first so a shorter list
// leaves no old codes behind.
void CImeTextStore::SetAttributes(const uint8_t attributes[], unsigned count) {
    std::memset(m_attributes, 0, sizeof(m_attributes));
    for (unsigned i = 0; i < count && i < 256; ++i)
        m_attributes[i] = attributes[i] <= 5 ? attributes[i] : 6;
    m_attributesValid = true;
}

// Posts the complete state after an edit as one block: eight header words, the text, and then the
// clauses of the composition as triples of start, end and attribute.
void CImeTextStore::PostComposition() {
    if (!Posting())
        return;
    uint32_t textBytes = (uint32_t)(m_text.size() * sizeof(wchar_t));
    std::vector<uint32_t> clauses;
    if (Composing()) {
        LONG start = m_compositionStart, end = m_compositionEnd;
        // Joins neighbouring positions with equal attributes. Attributes 0, 0, 1 over a
        // composition from 4 to 7 give the clauses (4, 6, 0) and (6, 7, 1). j starts past i, so
        // each round moves on by at least one position.
        for (LONG i = start; i < end;) {
            uint8_t attribute = m_attributesValid && i - start < 256 ? m_attributes[i - start] : 0;
            LONG j = i + 1;
            while (j < end && (m_attributesValid && j - start < 256 ? m_attributes[j - start] : 0) == attribute)
                ++j;
            clauses.insert(clauses.end(), { (uint32_t)i, (uint32_t)j, attribute });
            i = j;
        }
    }
    uint32_t clauseBytes = (uint32_t)(clauses.size() * sizeof(uint32_t));
    // Not zeroed, as the header, text and clauses fill it completely.
    uint8_t * block = (uint8_t *)ALLOC(32 + textBytes + clauseBytes);
    // A clause is three 32-bit words, so dividing by 12 gives their number: 24 bytes are 2
    // clauses.
    uint32_t header[8] = { (uint32_t)m_selStart, (uint32_t)m_selEnd, (uint32_t)m_activeEnd, Composing() ? 1u : 0u, m_interim ? 1u : 0u, clauseBytes / 12, textBytes, clauseBytes };
    std::memcpy(block, header, sizeof(header));
    std::memcpy(block + 32, m_text.data(), textBytes);
    if (clauseBytes)
        std::memcpy(block + 32 + textBytes, clauses.data(), clauseBytes);
    IImePostBlock(MSG_TSF_COMPOSITION, block);
}

//===========================================================================
// The text edit sink: display attributes of the edit, then the record.
namespace {

class CTextEditSink : public TImeUnknown<ITfTextEditSink> {
public:
    CTextEditSink()
        : TImeUnknown(IID_ITfTextEditSink) {}
    // Runs after each edit session on the context. The attributes must be read before posting,
    // because PostComposition splits the clauses by them; the cookie is valid only during this
    // call.
    HRESULT STDMETHODCALLTYPE OnEndEdit (ITfContext * context, TfEditCookie cookie, ITfEditRecord *) override {
        CImeTextStore * store = S().store;
        if (!store)
            return S_OK;
        ReadAttributes(context, cookie, store);
        store->PostComposition();
        return S_OK;
    }
    // Kept on the sink so that IImeTsfStop can unadvise it from the context.
    DWORD m_cookie = NO_COOKIE;

private:
    // The display attribute of each text position, through the category
    // and display attribute managers.
    static void ReadAttributes (ITfContext * context, TfEditCookie cookie, CImeTextStore * store) {
        TsfState & s = S();
        ITfProperty * property = nullptr;
        if (!context || !s.categoryMgr || !s.displayMgr || FAILED(context->GetProperty(GUID_PROP_ATTRIBUTE, &property)) || !property)
            return;
        uint8_t attributes[256] = {};
        IEnumTfRanges * ranges = nullptr;
        // A null range asks for the property over the whole context.
        if (SUCCEEDED(property->EnumRanges(cookie, &ranges, nullptr)) && ranges) {
            ITfRange * range = nullptr;
            while (ranges->Next(1, &range, nullptr) == S_OK) {
                VARIANT var;
                VariantInit(&var);
                ITfRangeACP * acp = As<ITfRangeACP>(range, IID_ITfRangeACP);
                LONG start = 0, length = 0;
                // The property value is an atom only when it has the type VT_I4; ranges without a
                // display attribute are skipped and keep 0.
                if (acp && SUCCEEDED(acp->GetExtent(&start, &length)) && SUCCEEDED(property->GetValue(cookie, range, &var)) && var.vt == VT_I4) {
                    GUID guid;
                    ITfDisplayAttributeInfo * info = nullptr;
                    TF_DISPLAYATTRIBUTE attr = {};
                    // The atom leads to a GUID, the GUID to the display attribute object, and that
                    // to the attribute. A failure at any step leaves the range at 0.
                    if (SUCCEEDED(s.categoryMgr->GetGUID((TfGuidAtom)var.lVal, &guid)) && SUCCEEDED(s.displayMgr->GetDisplayAttributeInfo(guid, &info, nullptr)) && info &&
                        SUCCEEDED(info->GetAttributeInfo(&attr))) {
                        // The framework's known codes run from 0 to 5; others, such as the
                        // negative one for "other", are stored as 6.
                        uint8_t value = attr.bAttr >= TF_ATTR_INPUT && attr.bAttr <= TF_ATTR_FIXEDCONVERTED ? (uint8_t)attr.bAttr : 6;
                        for (LONG i = std::max<LONG>(start, 0); i < start + length && i < 256; ++i)
                            attributes[i] = value;
                    }
                    // Variant, info and ranges are released in every round, whether or not the
                    // lookup worked.
                    ReleaseOf(info);
                }
                VariantClear(&var);
                ReleaseOf(acp);
                ReleaseOf(range);
            }
            ranges->Release();
        }
        property->Release();
        store->SetAttributes(attributes, 256);
    }
};

CTextEditSink * s_editSink;

// Creates an in-process COM object. The output pointer must be null beforehand, which the fresh
// TsfState guarantees.
template <class T>
bool Create (REFCLSID clsid, REFIID iid, T ** out) {
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, (void **)out)) && *out;
}

} // namespace

// Creates the managers and both documents and advises the two thread-wide sinks. Activation, the
// store and the context follow in IImeTsfAttach. Returns false with everything released if a
// required part is missing.
bool IImeTsfStart () {
    TsfState & s = S();
    // Replaces the state without releasing it, so IImeTsfStop must have run if there was an
    // earlier start. It also clears shuttingDown, which lets the sinks post again.
    s = TsfState();
    // COM already being initialised on this thread also counts as success and needs its own
    // CoUninitialize, while a failure must not be balanced by one.
    s.comInit = SUCCEEDED(CoInitialize(nullptr));
    // The chain stops at the first failure. The thread manager has to come first, because the
    // later queries and both documents are obtained from it.
    bool ok = Create(CLSID_TF_ThreadMgr, IID_ITfThreadMgr, &s.threadMgr) && Create(CLSID_TF_CategoryMgr, IID_ITfCategoryMgr, &s.categoryMgr) &&
        Create(CLSID_TF_DisplayAttributeMgr, IID_ITfDisplayAttributeMgr, &s.displayMgr) &&
        Create(CLSID_TF_InputProcessorProfiles, IID_ITfInputProcessorProfiles, &s.profiles) &&
        SUCCEEDED(s.threadMgr->QueryInterface(IID_ITfKeystrokeMgr, (void **)&s.keystrokeMgr)) &&
        SUCCEEDED(s.threadMgr->QueryInterface(IID_ITfMessagePump, (void **)&s.pump)) && SUCCEEDED(s.threadMgr->CreateDocumentMgr(&s.enabledDoc)) &&
        SUCCEEDED(s.threadMgr->CreateDocumentMgr(&s.disabledDoc));
    if (ok) {
        ITfUIElementMgr * elements = As<ITfUIElementMgr>(s.threadMgr, IID_ITfUIElementMgr);
        s.uiSink = new CImeUIElementSink(elements);
        ReleaseOf(elements);
        s.uiSink->m_cookie = Advise(s.threadMgr, IID_ITfUIElementSink, s.uiSink);
        s.profileSink = new CImeProfileSink;
        s.profileSink->m_cookie = Advise(s.threadMgr, IID_ITfInputProcessorProfileActivationSink, s.profileSink);
        // The program cannot show candidates without the UI sink, so its failure fails the start.
        // A failed profile sink is tolerated.
        ok = s.uiSink->m_cookie != NO_COOKIE;
    }
    if (!ok)
        IImeTsfStop();
    return ok;
}

// Undoes IImeTsfStart and IImeTsfAttach from whatever point they reached. Sinks are unadvised
// while their sources still exist, then the context is popped and the objects released, with the
// managers last.
void IImeTsfStop () {
    TsfState & s = S();
    // Comes first, as the calls below can still trigger callbacks.
    s.shuttingDown = true;
    if (s_editSink) {
        Unadvise(s.context, s_editSink->m_cookie);
        ReleaseOf(s_editSink);
    }
    ReleaseOf(s.watcher);
    if (s.uiSink) {
        Unadvise(s.threadMgr, s.uiSink->m_cookie);
        ReleaseOf(s.uiSink);
    }
    if (s.profileSink) {
        Unadvise(s.threadMgr, s.profileSink->m_cookie);
        ReleaseOf(s.profileSink);
    }
    // Pop is needed only if a context was created; it must happen before the context and the store
    // behind it are released.
    if (s.enabledDoc && s.context)
        s.enabledDoc->Pop(TF_POPF_ALL);
    ReleaseOf(s.context);
    ReleaseOf(s.store);
    ReleaseOf(s.enabledDoc);
    ReleaseOf(s.disabledDoc);
    ReleaseOf(s.pump);
    ReleaseOf(s.keystrokeMgr);
    ReleaseOf(s.profiles);
    ReleaseOf(s.displayMgr);
    ReleaseOf(s.categoryMgr);
    // Needs the thread manager alive, so it comes right before the last release.
    if (s.threadMgr)
        s.threadMgr->Deactivate();
    ReleaseOf(s.threadMgr);
    // After all COM references above are gone, because the objects may not be used once COM is
    // shut down.
    if (s.comInit)
        CoUninitialize();
    s.comInit = false;
}

// Activates the framework for the window's thread and connects the text store. On an early return
// the state stays partly filled, which the other functions and IImeTsfStop allow for by testing
// their pointers.
void IImeTsfAttach (HWND window) {
    TsfState & s = S();
    if (!s.threadMgr)
        return;
    ITfThreadMgrEx * ex = As<ITfThreadMgrEx>(s.threadMgr, IID_ITfThreadMgrEx);
    // The flag announces that the program draws UI elements itself, so only text services that
    // support this are activated.
    if (!ex || FAILED(ex->ActivateEx(&s.clientId, TF_TMAE_UIELEMENTENABLEDONLY))) {
        ReleaseOf(ex);
        return;
    }
    ex->Release();
    s.store = new CImeTextStore(window);
    if (FAILED(s.enabledDoc->CreateContext(s.clientId, 0, static_cast<ITextStoreACP *>(s.store), &s.context, &s.editCookie)) || !s.context)
        return;
    // The store gets the context and the edit cookie only now, since both result from a call that
    // already needs the store.
    s.store->m_context = s.context;
    s.store->m_editCookie = s.editCookie;
    if (FAILED(s.enabledDoc->Push(s.context)))
        return;
    ASSERT(!s_editSink && "!m_pic");
    s_editSink = new CTextEditSink;
    s_editSink->m_cookie = Advise(s.context, IID_ITfTextEditSink, s_editSink);
    s.watcher = new CImeCompartmentWatcher(IImeTsfCompartmentChanged, nullptr);
    // Called directly because activations before this point found no watcher.
    WatchCompartments();
}

// Switches input by moving the focus between the two documents. On enabling, the current status is
// posted at once, as no compartment change would announce it.
void IImeTsfEnable (bool enable) {
    TsfState & s = S();
    if (!s.threadMgr)
        return;
    s.threadMgr->SetFocus(enable ? s.enabledDoc : s.disabledDoc);
    if (enable && s.watcher)
        CompartmentStatus(s.watcher, nullptr);
}

// Applies the stored choice again when focus has to be set anew.
void IImeTsfFocus () {
    IImeTsfEnable(IImeShared().enabled);
}

// Passes the index on to the list updated last; without an open list nothing happens.
void IImeTsfSelectCandidate (uint32_t index) {
    if (!S().uiSink)
        return;
    if (ITfCandidateListUIElementBehavior * behavior = S().uiSink->Behavior()) {
        behavior->SetSelection(index);
        behavior->Release();
    }
}

void IImeTsfCloseCandidates () {
    if (!S().uiSink)
        return;
    if (ITfCandidateListUIElementBehavior * behavior = S().uiSink->Behavior()) {
        behavior->Abort();
        behavior->Release();
    }
}

// Ends the composition from the program's side. The store's state is cleared first, because
// terminating can call back into the store. A null view ends all compositions of the context.
void IImeTsfEndComposition () {
    TsfState & s = S();
    if (!s.store || !s.context)
        return;
    s.store->ClearComposing();
    if (ITfContextOwnerCompositionServices * services = As<ITfContextOwnerCompositionServices>(s.context, IID_ITfContextOwnerCompositionServices)) {
        services->TerminateComposition(nullptr);
        services->Release();
    }
}

void IImeTsfSetText (const wchar_t text[], unsigned count) {
    if (S().store)
        S().store->SetTextFromControl(text, count);
}

void IImeTsfSetSelection (unsigned activeEnd, unsigned first, unsigned second) {
    if (S().store)
        S().store->SetSelectionFromControl(activeEnd, first, second);
}

void IImeTsfSetTextExtent (const RECT & rect) {
    if (S().store)
        S().store->SetTextRect(rect);
}

// The wide forms of the pump: the window input layer dispatches with
// DispatchMessageW, and characters fetched in the ANSI form would reach a
// Unicode window in the code page's bytes.
bool IImeTsfPeekMessage (MSG * msg) {
    BOOL result = FALSE;
    if (!S().pump || FAILED(S().pump->PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE, &result)))
        return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
    return result != FALSE;
}

// Fetches a message and offers key presses and releases to the text services. swallow becomes true
// when a service has used the key, in which case the message needs no further handling. The result
// is that of GetMessage: 0 for WM_QUIT and -1 for an error.
int IImeTsfGetMessage (MSG * msg, bool * swallow) {
    TsfState & s = S();
    *swallow = false;
    BOOL result = FALSE;
    if (!s.pump || FAILED(s.pump->GetMessageW(msg, nullptr, 0, 0, &result)))
        return GetMessageW(msg, nullptr, 0, 0);
    if (s.keystrokeMgr && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        BOOL eaten = FALSE;
        bool down = msg->message == WM_KEYDOWN;
        // The test call only asks whether a service wants the key; the second call delivers it.
        // The service may still decline then, so the second answer decides.
        HRESULT hr = down ? s.keystrokeMgr->TestKeyDown(msg->wParam, msg->lParam, &eaten) : s.keystrokeMgr->TestKeyUp(msg->wParam, msg->lParam, &eaten);
        if (SUCCEEDED(hr) && eaten) {
            hr = down ? s.keystrokeMgr->KeyDown(msg->wParam, msg->lParam, &eaten) : s.keystrokeMgr->KeyUp(msg->wParam, msg->lParam, &eaten);
            *swallow = SUCCEEDED(hr) && eaten;
        }
    }
    return result;
}

// The callback given to the watcher in IImeTsfAttach. The GUID is passed on so that
// CompartmentStatus can ignore unrelated changes in Korean.
void IImeTsfCompartmentChanged (CImeCompartmentWatcher * watcher, const GUID & guid, void *) {
    CompartmentStatus(watcher, &guid);
}

// Stores the pointer without taking a reference or releasing the previous one. IImeTsfStop would
// release it, so a caller that keeps its own object should use IImeTsfResetForTest instead.
void IImeTsfSetProfilesForTest (ITfInputProcessorProfiles * profiles) {
    S().profiles = profiles;
}

// Forgets all pointers without releasing them; whoever put objects there remains responsible for
// them.
void IImeTsfResetForTest () {
    S() = TsfState();
    s_editSink = nullptr;
}
