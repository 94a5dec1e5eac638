// The text services back end's own objects, called as the framework calls
// them, with framework objects that answer from prepared data.
#include "base/os/win32/ime/imetest.h"
#include "base/os/win32/ime/imetsf.h"

#include <functional>

using namespace imetest;

namespace {

// IUnknown for the fakes; never freed by the count (they live on the
// test's stack).
template <class I>
struct Fake_ : public I {
    // Says yes to whatever is asked, with this one pointer. A fake whose caller tries several
    // interfaces in turn has to override this and refuse some, or it would be taken for the wrong
    // kind.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID, void ** out) override {
        *out = this;
        return S_OK;
    }
    // Fixed counts above zero, so a caller that looks at the result sees a living object however
    // often it releases.
    ULONG STDMETHODCALLTYPE AddRef () override { return 2; }
    ULONG STDMETHODCALLTYPE Release () override { return 1; }
};

struct FakeCompartment : Fake_<ITfCompartment> {
    // Handed out by plain copy, without VariantCopy. That is enough for the types used here,
    // VT_EMPTY and VT_I4, which own no memory.
    VARIANT value = {};
    HRESULT STDMETHODCALLTYPE SetValue (TfClientId, const VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue (VARIANT * out) override {
        *out = value;
        return S_OK;
    }
};

// A compartment nobody has set holds no value, as under Wine.
TEST(ImeTsf, AnUnsetCompartmentReadsZero) {
    FakeCompartment c;
    // GetValue still returns S_OK here, so the reader has to look at the variant's type; success
    // alone doesn't mean there is a number.
    c.value.vt = VT_EMPTY;
    EXPECT_EQ(IImeTsfCompartmentValue(&c), 0u);
    c.value.vt = VT_I4;
    c.value.lVal = 1;
    EXPECT_EQ(IImeTsfCompartmentValue(&c), 1u);
    // A null compartment is allowed and reads as unset.
    EXPECT_EQ(IImeTsfCompartmentValue(nullptr), 0u);
}

struct FakeCandidates : Fake_<ITfCandidateListUIElementBehavior> {
    std::vector<std::wstring> strings;
    std::vector<UINT> pages;
    UINT selection = 0, page = 0;
    // The page index counts as changed from the start, so the first update looks at the pages and
    // may set new ones.
    DWORD flags = TF_CLUIE_PAGEINDEX;
    std::vector<UINT> setPages;
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
        // Refusing the reading interface makes the sink treat this element as a candidate list.
        // The inherited version would accept it, and the element would pass for a reading element
        // too.
        if (iid == IID_ITfReadingInformationUIElement) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription (BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGUID (GUID * guid) override {
        *guid = GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show (BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsShown (BOOL *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUpdatedFlags (DWORD * f) override {
        *f = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentMgr (ITfDocumentMgr **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCount (UINT * count) override {
        *count = (UINT)strings.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelection (UINT * index) override {
        *index = selection;
        return S_OK;
    }
    // The string is a fresh BSTR that the caller must free. An index past the end gives null and
    // E_FAIL.
    HRESULT STDMETHODCALLTYPE GetString (UINT index, BSTR * out) override {
        *out = index < strings.size() ? SysAllocString(strings[index].c_str()) : nullptr;
        return *out ? S_OK : E_FAIL;
    }
    // Serves both steps of the usual call pair: with a null index it reports just the number of
    // pages, and with a buffer it copies at most size entries. The count is the full number in
    // both cases.
    HRESULT STDMETHODCALLTYPE GetPageIndex (UINT * index, UINT size, UINT * count) override {
        *count = (UINT)pages.size();
        if (index)
            std::copy(pages.begin(), pages.begin() + std::min<size_t>(size, pages.size()), index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPageIndex (UINT * index, UINT count) override {
        // Kept apart from pages so that a test can tell a call to SetPageIndex from the pages it
        // prepared itself. The pages are replaced too, so a later GetPageIndex returns what was
        // set, as a real service would.
        setPages.assign(index, index + count);
        pages = setPages;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentPage (UINT * p) override {
        *p = page;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSelection (UINT index) override {
        selection = index;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Finalize () override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Abort () override { return S_OK; }
};

struct FakeElements : Fake_<ITfUIElementMgr> {
    ITfUIElement * element = nullptr;
    HRESULT STDMETHODCALLTYPE BeginUIElement (ITfUIElement *, BOOL *, DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateUIElement (DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndUIElement (DWORD) override { return E_NOTIMPL; }
    // The id is ignored: whichever element the sink asks for, it gets this one. With no element
    // set the call fails.
    HRESULT STDMETHODCALLTYPE GetUIElement (DWORD, ITfUIElement ** out) override {
        *out = element;
        return element ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE EnumUIElements (IEnumTfUIElements **) override { return E_NOTIMPL; }
};

// Base of the tests that create sinks by hand. They read the results from the program's input
// queue, so its routing has to be in place before the first sink is called.
class ImeTsfSinks : public ImeTest {
protected:
    void SetUp () override {
        ImeTest::SetUp();
        Start(); // installs the routing of the window input layer
    }
};

// A service with pages of 12 is re-paged by 9; the first update posts
// "opened", later ones "changed", and the end of the last open element
// "closed".
TEST_F(ImeTsfSinks, CandidateElementsArePagedByNine) {
    FakeCandidates list;
    for (int i = 0; i < 25; ++i)
        list.strings.push_back(L"w" + std::to_wstring(i));
    list.strings[10] = L"w 10";
    // Page 1 holds strings 12 to 23 in the service's own paging, but strings 9 to 17 once pages
    // start at every ninth string.
    list.pages = { 0, 12, 24 };
    list.page = 1;
    list.selection = 11;
    FakeElements elements;
    elements.element = &list;
    // Made with new because the destructor is private; the Release at the end of the test gives
    // back the creator's reference.
    CImeUIElementSink * sink = new CImeUIElementSink(&elements);
    BOOL show = TRUE;
    EXPECT_EQ(sink->BeginUIElement(7, &show), S_OK);
    // FALSE tells the service that the program draws the candidates.
    EXPECT_FALSE(show);
    // A second open element, so that the end of the first is not yet the end of the candidates.
    sink->BeginUIElement(8, &show);
    sink->UpdateUIElement(7);
    // 25 strings in pages of 9 start at 0, 9 and 18. The service's 12 is not cut to the nearest
    // allowed size but replaced by 9.
    EXPECT_EQ(list.setPages, (std::vector<UINT>{ 0, 9, 18 }));
    OsInputMsg msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_CANDIDATE_OPEN);
    // The words checked here are the number of strings, the selected index, the start of the
    // current page, the page size and the number of strings on the page. Page 1 starts at 9 and is
    // full, so the last three are all 9.
    EXPECT_EQ(Word(msg, 1), 25u);
    EXPECT_EQ(Word(msg, 3), 11u);
    EXPECT_EQ(Word(msg, 4), 9u);
    EXPECT_EQ(Word(msg, 5), 9u);
    EXPECT_EQ(Word(msg, 6), 9u);
    std::vector<std::wstring> texts = Texts(msg, 9);
    EXPECT_EQ(texts[0], L"w9");
    // This is string 10, prepared as "w 10": the space is dropped before the text is posted.
    EXPECT_EQ(texts[1], L"w10");
    // The last page holds what is left; the page size stays at least 9.
    list.flags = 0;
    list.page = 2;
    // The flags are now 0, so the page index isn't reported as changed, and the pages set by the
    // first update still hold.
    sink->UpdateUIElement(7);
    msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_CANDIDATE_CHANGE);
    EXPECT_EQ(Word(msg, 4), 18u);
    EXPECT_EQ(Word(msg, 5), 9u);
    // Page 2 starts at 18 and 25 - 18 = 7 strings are left, while the page size in the word before
    // stays 9.
    EXPECT_EQ(Word(msg, 6), 7u);
    sink->EndUIElement(7);
    OsInputMsg none;
    // Element 8 is still open, so ending 7 must leave the queue empty.
    EXPECT_FALSE(OsInputNextMessage(&none));
    sink->EndUIElement(8);
    EXPECT_EQ(Next().kind, OSINPUT_IME_CANDIDATE_CLOSE);
    // Released while the fakes still exist: they are locals of the test, and the sink was given a
    // pointer to one of them.
    sink->Release();
}

// Stands in for the system's profiles where the program asks for the current language. Only
// GetCurrentLanguage answers; a test changes language to move the whole program to another one.
struct FakeProfiles : Fake_<ITfInputProcessorProfiles> {
    LANGID language = 0;
    HRESULT STDMETHODCALLTYPE Register (REFCLSID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unregister (REFCLSID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddLanguageProfile (REFCLSID, LANGID, REFGUID, const WCHAR *, ULONG, const WCHAR *, ULONG, ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveLanguageProfile (REFCLSID, LANGID, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputProcessorInfo (IEnumGUID **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultLanguageProfile (LANGID, REFGUID, CLSID *, GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultLanguageProfile (LANGID, REFCLSID, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateLanguageProfile (REFCLSID, LANGID, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetActiveLanguageProfile (REFCLSID, LANGID *, GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLanguageProfileDescription (REFCLSID, LANGID, REFGUID, BSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentLanguage (LANGID * out) override {
        *out = language;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ChangeCurrentLanguage (LANGID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLanguageList (LANGID **, ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumLanguageProfiles (LANGID, IEnumTfLanguageProfiles **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableLanguageProfile (REFCLSID, LANGID, REFGUID, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEnabledLanguageProfile (REFCLSID, LANGID, REFGUID, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableLanguageProfileByDefault (REFCLSID, LANGID, REFGUID, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SubstituteKeyboardLayout (REFCLSID, LANGID, REFGUID, HKL) override { return E_NOTIMPL; }
};

struct FakeValueCompartment : FakeCompartment {
    // Without ITfSource the watcher can't be advised, so no change arrives by itself and the test
    // calls OnChange.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
        *out = iid == IID_ITfSource ? nullptr : this;
        return *out ? S_OK : E_NOINTERFACE;
    }
};

struct FakeCompartments : Fake_<ITfCompartmentMgr> {
    FakeValueCompartment open, korean;
    HRESULT STDMETHODCALLTYPE GetCompartment (REFGUID guid, ITfCompartment ** out) override {
        // Just the open/close id is compared; every other id gets the Korean compartment, so a
        // wrong id would go unnoticed here.
        const GUID openGuid = { 0x58273AAD, 0x01BB, 0x4164, { 0x95, 0xC6, 0x75, 0x5B, 0xA0, 0xB5, 0x16, 0x2D } };
        *out = guid == openGuid ? &open : &korean;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearCompartment (TfClientId, REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumCompartments (IEnumGUID **) override { return E_NOTIMPL; }
};

// The open/close compartment gives the status; in Korean only the Korean
// conversion compartment counts. An unset compartment is off.
TEST_F(ImeTsfSinks, CompartmentChangesReportTheStatus) {
    const GUID openGuid = { 0x58273AAD, 0x01BB, 0x4164, { 0x95, 0xC6, 0x75, 0x5B, 0xA0, 0xB5, 0x16, 0x2D } };
    const GUID koreanGuid = { 0x91656349, 0x4BA9, 0x4143, { 0xA1, 0xAE, 0x7F, 0xBC, 0x20, 0xB6, 0x31, 0xBC } };
    FakeProfiles profiles;
    // The program keeps this pointer to a local object, so it must be cleared again before the
    // test returns.
    IImeTsfSetProfilesForTest(&profiles);
    FakeCompartments compartments;
    CImeCompartmentWatcher * watcher = new CImeCompartmentWatcher(IImeTsfCompartmentChanged, nullptr);
    // Succeeds although the fake compartment refuses ITfSource.
    ASSERT_TRUE(watcher->Watch(&compartments, openGuid));
    ASSERT_TRUE(watcher->Watch(&compartments, koreanGuid));
    ImeEnable(m_window);
    // Removes whatever enabling posted, so that each case below starts with an empty queue.
    Drain();
    // The second row leaves 1 in the variant but marks it VT_EMPTY, so the status must be 0. The
    // third changes the open compartment in Korean and must post nothing, though both values are
    // 1. The last has the Korean value 2, which is off: being nonzero is not enough.
    const struct {
        LANGID language;
        const GUID * changed;
        VARTYPE openType;
        LONG open, korean;
        bool posted;
        uint32_t status;
    } cases[] = {
        { 0x0411, &openGuid, VT_I4, 1, 0, true, 1 },
        { 0x0411, &openGuid, VT_EMPTY, 1, 0, true, 0 },
        { 0x0412, &openGuid, VT_I4, 1, 1, false, 0 },
        { 0x0412, &koreanGuid, VT_I4, 0, 1, true, 1 },
        { 0x0412, &koreanGuid, VT_I4, 1, 2, true, 0 },
    };
    for (const auto & c : cases) {
        // The language and both values are set before OnChange, because the callback reads them
        // while it runs and the call itself carries just the id.
        profiles.language = c.language;
        compartments.open.value.vt = c.openType;
        compartments.open.value.lVal = c.open;
        compartments.korean.value.vt = VT_I4;
        compartments.korean.value.lVal = c.korean;
        watcher->OnChange(*c.changed);
        OsInputMsg msg = {};
        // The record is examined only where one is expected; a case that posts nothing ends with
        // this check.
        ASSERT_EQ(OsInputNextMessage(&msg) != 0, c.posted) << std::hex << c.language;
        if (c.posted) {
            EXPECT_EQ(msg.kind, OSINPUT_IME_STATUS);
            EXPECT_EQ(msg.x, 1);
            EXPECT_EQ(msg.code, c.status) << std::hex << c.language;
            // The expected language comes from the program's own mapping, so this checks that the
            // current language was used, not that the mapping is right.
            EXPECT_EQ(msg.value, IImeLanguageOfLangId(c.language));
        }
    }
    // The watcher goes first, while the compartments it watches are still alive.
    watcher->Release();
    IImeTsfSetProfilesForTest(nullptr);
}

// A candidate element's candidates run vertically by the active language;
// simplified Chinese has one horizontal element.
TEST_F(ImeTsfSinks, TheVerticalFlagFollowsTheLanguage) {
    // Adds a settable id to the fake list, as the sink must look at the element's id as well as
    // the language.
    struct Element : FakeCandidates {
        GUID guid = GUID_NULL;
        HRESULT STDMETHODCALLTYPE GetGUID (GUID * out) override {
            *out = guid;
            return S_OK;
        }
    };
    const GUID horizontal = { 0x414AC301, 0x8D95, 0x43C8, { 0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45 } };
    // The two rows for 0x0804 differ just in the element's id: the horizontal one gives 0, another
    // id gives 1. The last row, US English, shows that a language outside the East Asian ones
    // gives 0.
    const struct {
        LANGID language;
        bool horizontalGuid;
        uint32_t vertical;
    } cases[] = {
        { 0x0411, false, 1 },
        { 0x0412, false, 0 },
        { 0x0404, false, 1 },
        { 0x0804, true, 0 },
        { 0x0804, false, 1 },
        { 0x0409, false, 0 },
    };
    FakeProfiles profiles;
    IImeTsfSetProfilesForTest(&profiles);
    for (const auto & c : cases) {
        Element list;
        list.strings = { L"a" };
        list.guid = c.horizontalGuid ? horizontal : GUID_NULL;
        FakeElements elements;
        elements.element = &list;
        // Set before the element begins, so the result doesn't depend on which of the sink's calls
        // reads the language.
        profiles.language = c.language;
        // A new sink for each case, so no open element or stored flag carries over from the
        // language before.
        CImeUIElementSink * sink = new CImeUIElementSink(&elements);
        BOOL show = TRUE;
        sink->BeginUIElement(1, &show);
        sink->UpdateUIElement(1);
        // Word 0 of the candidate record is the vertical flag.
        EXPECT_EQ(Word(Next(), 0), c.vertical) << std::hex << c.language;
        sink->EndUIElement(1);
        // Reading the close record here leaves the queue empty, so the next case reads its own
        // open record first.
        EXPECT_EQ(Next().kind, OSINPUT_IME_CANDIDATE_CLOSE);
        sink->Release();
    }
    IImeTsfSetProfilesForTest(nullptr);
}

// Ten is kept where the service uses it, unlike the pages of 12 in the earlier test, which become
// pages of 9.
TEST_F(ImeTsfSinks, ServicePagesOfTenKeepPagesOfTen) {
    FakeCandidates list;
    for (int i = 0; i < 30; ++i)
        list.strings.push_back(L"x");
    list.pages = { 0, 10, 20 };
    FakeElements elements;
    elements.element = &list;
    CImeUIElementSink * sink = new CImeUIElementSink(&elements);
    // No BeginUIElement came before: an update alone is enough to set the pages and post a record.
    sink->UpdateUIElement(1);
    // The pages are set even though they equal the service's own; setPages would be empty
    // otherwise.
    EXPECT_EQ(list.setPages, (std::vector<UINT>{ 0, 10, 20 }));
    EXPECT_EQ(Word(Next(), 6), 10u);
    sink->Release();
}

struct FakeStoreSink : Fake_<ITextStoreACPSink> {
    // The body to run while the lock is held. The store calls OnLockGranted from within
    // RequestLock, so the body has finished when RequestLock returns.
    std::function<HRESULT(DWORD)> granted;
    std::vector<std::string> calls;
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
        // The store must also work with a sink that lacks this interface, so each test of this
        // fixture runs without the services object.
        if (iid == IID_ITextStoreACPServices) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnTextChange (DWORD, const TS_TEXTCHANGE *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange () override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLayoutChange (TsLayoutCode, TsViewCookie) override {
        calls.push_back("layout");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStatusChange (DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAttrsChange (LONG, LONG, ULONG, const TS_ATTRID *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLockGranted (DWORD flags) override {
        // An exact comparison: any value other than plain TS_LF_READWRITE is logged as a read
        // lock.
        calls.push_back(flags == TS_LF_READWRITE ? "granted rw" : "granted r");
        // An empty std::function throws when called, so a lock granted while no body is set just
        // succeeds.
        return granted ? granted(flags) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStartEditTransaction () override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnEndEditTransaction () override { return S_OK; }
};

class ImeTextStore : public ImeTsfSinks {
protected:
    CImeTextStore * m_store = nullptr;
    FakeStoreSink m_sink;
    void SetUp () override {
        ImeTsfSinks::SetUp();
        m_store = new CImeTextStore(m_window);
        // The store takes one sink and grants no lock without it, so this comes before anything
        // else in each test.
        ASSERT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &m_sink, TS_AS_ALL_SINKS), S_OK);
        // Every test starts from "hello", with its text end at 5.
        m_store->SetTextFromControl(L"hello", 5);
    }
    void TearDown () override {
        // The sink is a member of the fixture, so it is taken out of the store before the store is
        // released, and the window goes last.
        m_store->UnadviseSink(&m_sink);
        m_store->Release();
        ImeTsfSinks::TearDown();
    }
    // Runs f under a lock of the given kind.
    HRESULT Locked (DWORD flags, std::function<void()> f) {
        // The flags are not passed to the body, which runs for every grant made while it is set.
        m_sink.granted = [f] (DWORD) {
            f();
            return S_OK;
        };
        // Starts as a failure, so a store that forgot to write the result would not look
        // successful.
        HRESULT session = E_FAIL;
        EXPECT_EQ(m_store->RequestLock(flags, &session), S_OK);
        // The body captures locals of the test by reference; clearing it keeps a later grant from
        // running it after they are gone.
        m_sink.granted = nullptr;
        return session;
    }
};

TEST_F(ImeTextStore, AWriteLockAskedDuringAReadLockIsGrantedAfterIt) {
    HRESULT inner = E_FAIL, sync = E_FAIL;
    // The body is still set when the waiting write lock is granted, so it runs a second time,
    // under that lock. The log below has exactly two grants, so the requests of the second run
    // lead to no third.
    Locked(TS_LF_READ | TS_LF_SYNC, [&] {
        m_store->RequestLock(TS_LF_READWRITE, &inner);
        // A synchronous request needs its lock before the call returns. That can't be given inside
        // a read lock, so it is refused where the plain request is put off.
        m_store->RequestLock(TS_LF_READWRITE | TS_LF_SYNC, &sync);
    });
    EXPECT_EQ(inner, TS_S_ASYNC);
    EXPECT_EQ(sync, TS_E_SYNCHRONOUS);
    // The write lock comes after the read lock in the log; it is not granted within it.
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{ "granted r", "granted rw" }));
    // Without a sink no lock is granted.
    CImeTextStore * bare = new CImeTextStore(m_window);
    HRESULT session;
    EXPECT_EQ(bare->RequestLock(TS_LF_READ, &session), E_UNEXPECTED);
    bare->Release();
}

// One text is followed through the whole test: each step works on the selection and text that the
// step before left behind.
TEST_F(ImeTextStore, SelectionsAndTextNeedTheirLocks) {
    // The end 99 lies far beyond the text on purpose; the start 2 is valid and must be kept.
    TS_SELECTION_ACP sel = { 2, 99, { TS_AE_END, FALSE } };
    EXPECT_EQ(m_store->SetSelection(1, &sel), TS_E_NOLOCK);
    ImeEnable(m_window);
    Locked(TS_LF_READWRITE, [&] { EXPECT_EQ(m_store->SetSelection(1, &sel), S_OK); });
    // The selection beyond the text end ends at the text end, and the edit
    // control hears of it.
    OsInputMsg msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_SELECTION);
    // The record carries the active end in x, the start of the selection in code and its end in
    // value. The range 2 to 99 arrives as 2 to 5, since "hello" ends at 5.
    EXPECT_EQ(msg.x, (int32_t)TS_AE_END);
    EXPECT_EQ(msg.code, 2u);
    EXPECT_EQ(msg.value, 5u);
    TS_SELECTION_ACP got = {};
    ULONG fetched = 0;
    Locked(TS_LF_READ, [&] { m_store->GetSelection(TF_DEFAULT_SELECTION, 1, &got, &fetched); });
    EXPECT_EQ(fetched, 1u);
    // The stored selection was cut as well, not just the posted one.
    EXPECT_EQ(got.acpEnd, 5);
    // Inserting replaces the selection.
    TS_TEXTCHANGE change = {};
    LONG start = 0, end = 0;
    Locked(TS_LF_READWRITE, [&] { EXPECT_EQ(m_store->InsertTextAtSelection(0, L"y!", 2, &start, &end, &change), S_OK); });
    // The selection 2 to 5 covers "llo" and is replaced by two characters, so the old end is 5,
    // the new end 2 + 2 = 4, and the text becomes "hey!".
    EXPECT_EQ(change.acpStart, 2);
    EXPECT_EQ(change.acpOldEnd, 5);
    EXPECT_EQ(change.acpNewEnd, 4);
    // The layout change is the last call logged, so it follows the grant under which the text was
    // changed.
    EXPECT_EQ(m_sink.calls.back(), "layout");
    WCHAR text[16] = {};
    ULONG count = 0, runs = 0;
    TS_RUNINFO run = {};
    LONG next = 0;
    EXPECT_EQ(m_store->GetText(0, -1, text, 16, &count, &run, 1, &runs, &next), TS_E_NOLOCK);
    Locked(TS_LF_READ, [&] {
        // An end of -1 asks for everything up to the text end, here 4.
        EXPECT_EQ(m_store->GetText(0, -1, text, 16, &count, &run, 1, &runs, &next), S_OK);
        // The length is taken from count; the store's closing null is not part of what it reports.
        EXPECT_EQ(std::wstring(text, count), L"hey!");
        EXPECT_EQ(next, 4);
        // The start 9 is beyond the text end 4. Unlike the end of a selection, a start outside the
        // text is refused and not cut.
        EXPECT_EQ(m_store->GetText(9, -1, text, 16, &count, &run, 1, &runs, &next), TS_E_INVALIDPOS);
        // The two flags exclude each other: one asks for no range back, the other asks for nothing
        // but the range.
        EXPECT_EQ(m_store->InsertTextAtSelection(TF_IAS_NOQUERY | TS_IAS_QUERYONLY, L"z", 1, &start, &end, &change), E_INVALIDARG);
    });
    // One sink only.
    FakeStoreSink other;
    // The fixture's sink holds the one place.
    EXPECT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &other, 0), CONNECT_E_ADVISELIMIT);
    // A sink that is not the registered one can't remove it, so TearDown still finds its own sink
    // connected.
    EXPECT_EQ(m_store->UnadviseSink(&other), CONNECT_E_NOCONNECTION);
}

} // namespace

namespace {

// The platform's framework starts, attaches to the window and shuts down;
// no text service reports anything here.
TEST_F(ImeTest, TheFrameworkStartsAttachesAndStops) {
    F().textServices = true;
    Start();
    EXPECT_TRUE(IImeShared().tsfAvailable);
    EXPECT_TRUE(IImeShared().tsfActive); // the US layout is no manager layout
    // This call and the two after it have no checks of their own: the test asks that they get
    // through with the real framework attached.
    ImeEnable(m_window);
    ImeSetText(L"abc", 3);
    ImeSetSelection(0, 1, 2);
    // The framework's pump hands characters on as they were sent.
    PostMessageW(m_window, WM_CHAR, 0x4E2D, 1);
    MSG msg = {};
    ASSERT_TRUE(ImePeekMessage(&msg));
    // Starts as true so that the check below proves the call wrote false.
    bool swallow = true;
    // Above zero means an ordinary message: 0 would be WM_QUIT and -1 an error.
    EXPECT_GT(ImeGetMessage(&msg, &swallow), 0);
    EXPECT_FALSE(swallow);
    EXPECT_EQ(msg.message, (UINT)WM_CHAR);
    EXPECT_EQ(msg.wParam, 0x4E2Du);
    ImeDisable(m_window);
    // Detaching is what shuts the framework down, as the check after it shows.
    ImeDetachWindow(m_window);
    EXPECT_FALSE(IImeShared().tsfAvailable);
    // A start whose window was never made is ended by the next start.
    ImeInit();
    // Has to work although the ImeInit above was not followed by a window; the framework left over
    // from it must not keep text services from becoming active.
    Start();
    EXPECT_TRUE(IImeShared().tsfActive);
}

} // namespace

namespace {

// A range of the text store: its extent only.
struct FakeRange : Fake_<ITfRangeACP> {
    // Set directly by the test. The store reads them through GetExtent, the one method of its own
    // that this fake answers.
    LONG start = 0, length = 0;
    HRESULT STDMETHODCALLTYPE GetText (TfEditCookie, DWORD, WCHAR *, ULONG, ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetText (TfEditCookie, DWORD, const WCHAR *, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormattedText (TfEditCookie, IDataObject **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEmbedded (TfEditCookie, REFGUID, REFIID, IUnknown **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InsertEmbedded (TfEditCookie, DWORD, IDataObject *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShiftStart (TfEditCookie, LONG, LONG *, const TF_HALTCOND *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShiftEnd (TfEditCookie, LONG, LONG *, const TF_HALTCOND *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShiftStartToRange (TfEditCookie, ITfRange *, TfAnchor) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShiftEndToRange (TfEditCookie, ITfRange *, TfAnchor) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShiftStartRegion (TfEditCookie, TfShiftDir, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShiftEndRegion (TfEditCookie, TfShiftDir, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEmpty (TfEditCookie, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Collapse (TfEditCookie, TfAnchor) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEqualStart (TfEditCookie, ITfRange *, TfAnchor, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsEqualEnd (TfEditCookie, ITfRange *, TfAnchor, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CompareStart (TfEditCookie, ITfRange *, TfAnchor, LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CompareEnd (TfEditCookie, ITfRange *, TfAnchor, LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdjustForInsert (TfEditCookie, ULONG, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGravity (TfGravity *, TfGravity *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetGravity (TfEditCookie, TfGravity, TfGravity) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone (ITfRange **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContext (ITfContext **) override { return E_NOTIMPL; }
    // The second value is a length, not an end: start 1 with length 4 covers positions 1 to 5.
    HRESULT STDMETHODCALLTYPE GetExtent (LONG * s, LONG * n) override {
        *s = start;
        *n = length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetExtent (LONG, LONG) override { return E_NOTIMPL; }
};

// A composition over the text posts the text with one clause per run of
// equal display attributes; its end collapses the selection.
TEST_F(ImeTextStore, CompositionsArePostedWithTheirClauses) {
    BOOL ok = FALSE;
    // A null view is enough, as it is for the update and the end below: the store works from the
    // range and its own text.
    EXPECT_EQ(m_store->OnStartComposition(nullptr, &ok), S_OK);
    EXPECT_TRUE(ok);
    TS_SELECTION_ACP sel = { 1, 4, { TS_AE_END, FALSE } };
    // This posts no record of its own: the first one read below is the composition's.
    Locked(TS_LF_READWRITE, [&] { m_store->SetSelection(1, &sel); });
    FakeRange range;
    range.start = 1;
    range.length = 4;
    // The range covers "ello" of "hello". It is taken before the attributes, which count from its
    // first character.
    m_store->OnUpdateComposition(nullptr, &range);
    // One value for each character of the range: the first two share a clause, the other two get
    // one each.
    const uint8_t attributes[] = { 1, 1, 9, 3 };
    m_store->SetAttributes(attributes, 4);
    m_store->PostComposition();
    OsInputMsg msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_COMPOSITION);
    // Words 0 and 1 are the selection's start and end, 1 and 4.
    EXPECT_EQ(Word(msg, 0), 1u);
    EXPECT_EQ(Word(msg, 1), 4u);
    EXPECT_EQ(Word(msg, 3), 1u); // composing
    ASSERT_EQ(Word(msg, 5), 3u);
    // The offset in bytes from the text to the clauses: five characters and the closing null, 6 *
    // 2 = 12.
    EXPECT_EQ(Word(msg, 6), 12u);
    // The data begins with 8 words, 32 bytes, and then has the whole text, not just the part being
    // composed.
    EXPECT_EQ(std::wstring((const wchar_t *)((const uint8_t *)msg.data + 32)), L"hello");
    std::vector<uint32_t> clauses(9);
    // Copied out rather than read through a cast pointer. Three clauses of three words make 36
    // bytes.
    std::memcpy(clauses.data(), (const uint8_t *)msg.data + 32 + 12, 36);
    // Each clause is its start, its end and its attribute, with positions counted in the whole
    // text. The attributes 1, 1, 9, 3 from position 1 give 1 to 3 with 1, 3 to 4 with 6 and 4 to 5
    // with 3; the 9 is posted as 6.
    EXPECT_EQ(clauses, (std::vector<uint32_t>{ 1, 3, 1, 3, 4, 6, 4, 5, 3 }));
    // Ranges past the text are cut to it.
    range.length = 400;
    m_store->OnUpdateComposition(nullptr, &range);
    // A range that reaches too far is still a composition: 1 + 400 is cut to the text end 5.
    EXPECT_TRUE(m_store->Composing());
    m_store->OnEndComposition(nullptr);
    EXPECT_FALSE(m_store->Composing());
    m_store->PostComposition();
    msg = Next();
    // The selection 1 to 4 collapses to its start, so its end is now 1. The composing word and the
    // number of clauses are 0.
    EXPECT_EQ(Word(msg, 1), 1u);
    EXPECT_EQ(Word(msg, 3), 0u);
    EXPECT_EQ(Word(msg, 5), 0u);
}

// Requesting marks the attributes, and retrieving returns the marked ones and clears the marks.
TEST_F(ImeTextStore, RequestedAttributesAreRetrievedOnce) {
    // The second id is one the store doesn't know. The request still succeeds, and the unknown id
    // is left out of the answer.
    TS_ATTRID ids[] = { { 0x6BBA8195, 0x046F, 0x4EA9, { 0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B } }, GUID_NULL };
    EXPECT_EQ(m_store->RequestSupportedAttrs(0, 2, ids), S_OK);
    TS_ATTRVAL values[3] = {};
    ULONG fetched = 0;
    // There is room for three values, so the one fetched is all there was, not what fitted.
    EXPECT_EQ(m_store->RetrieveRequestedAttrs(3, values, &fetched), S_OK);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(values[0].idAttr, ids[0]);
    EXPECT_EQ(values[0].varValue.vt, VT_BOOL);
    EXPECT_EQ(m_store->RetrieveRequestedAttrs(3, values, &fetched), S_OK);
    // Nothing is marked any more, and having nothing to return is still a success.
    EXPECT_EQ(fetched, 0u);
}

// The object is used after the lock has ended, so it has to hold its own copy of the text.
TEST_F(ImeTextStore, FormattedTextIsOneUnicodeText) {
    IDataObject * data = nullptr;
    EXPECT_EQ(m_store->GetFormattedText(0, 2, &data), TS_E_NOLOCK);
    // Positions 1 to 3 of "hello" are "el"; the end position is not included.
    Locked(TS_LF_READ, [&] { EXPECT_EQ(m_store->GetFormattedText(1, 3, &data), S_OK); });
    ASSERT_NE(data, nullptr);
    FORMATETC format = { CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    EXPECT_EQ(data->QueryGetData(&format), S_OK);
    STGMEDIUM medium = {};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    // Built from the pointer alone, so the block must hold a closing null after the text.
    EXPECT_EQ(std::wstring((const wchar_t *)GlobalLock(medium.hGlobal)), L"el");
    GlobalUnlock(medium.hGlobal);
    // A block too small for the text.
    STGMEDIUM small = { TYMED_HGLOBAL, { nullptr }, nullptr };
    // Two bytes are room for one character, but "el" with its null needs six.
    small.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 2);
    // GetDataHere fills the caller's block and can't enlarge it, so a small one is an error. The
    // block remains the caller's and is freed below.
    EXPECT_EQ(data->GetDataHere(&format, &small), STG_E_MEDIUMFULL);
    GlobalFree(small.hGlobal);
    // The block that GetData made belongs to the caller, who frees it this way.
    ReleaseStgMedium(&medium);
    format.cfFormat = CF_TEXT;
    // Unicode text is the one form offered; the object makes no conversion to CF_TEXT.
    EXPECT_EQ(data->QueryGetData(&format), DV_E_FORMATETC);
    data->Release();
}

// Keyboard activations of text services report their language while the
// context is enabled; the profile without the per-language flag clears it.
TEST_F(ImeTsfSinks, ProfileActivationsReportTheLanguage) {
    CImeProfileSink * sink = new CImeProfileSink;
    const GUID keyboard = { 0x34745C63, 0xB2F0, 0x4784, { 0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31 } };
    const GUID noFlag = { 0x037B2C25, 0x480C, 0x4D7F, { 0xB0, 0x27, 0xD6, 0xCA, 0x6B, 0x69, 0x78, 0x8A } };
    sink->OnActivated(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_NULL, keyboard, GUID_NULL, nullptr, TF_IPSINK_FLAG_ACTIVE);
    OsInputMsg none;
    // The activation was a valid one, so the missing record is due to the context not being
    // enabled.
    EXPECT_FALSE(OsInputNextMessage(&none)); // not enabled
    ImeEnable(m_window);
    Drain();
    // The same activation as before, now with the context enabled and with the profile that clears
    // the flag.
    sink->OnActivated(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_NULL, keyboard, noFlag, nullptr, TF_IPSINK_FLAG_ACTIVE);
    OsInputMsg msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_STATUS);
    EXPECT_EQ(msg.x, 1);
    EXPECT_EQ(msg.value, IME_LANG_JPN);
    // The flag is a side effect, kept in the shared state and not carried by the record.
    EXPECT_EQ(IImeShared().languageFlag, 0u);
    sink->OnActivated(TF_PROFILETYPE_KEYBOARDLAYOUT, 0x0411, GUID_NULL, keyboard, GUID_NULL, nullptr, TF_IPSINK_FLAG_ACTIVE);
    // A plain keyboard layout reports no language although the call names Japanese, 0x0411: the
    // profile type decides before the language does.
    EXPECT_EQ(Next().value, IME_LANG_NONE);
    // Deactivations and other categories are ignored.
    sink->OnActivated(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_NULL, keyboard, GUID_NULL, nullptr, 0);
    // Same type and active flag as the accepted call, but the category is not the keyboard one.
    sink->OnActivated(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_NULL, GUID_NULL, GUID_NULL, nullptr, TF_IPSINK_FLAG_ACTIVE);
    EXPECT_FALSE(OsInputNextMessage(&none));
    sink->Release();
}

} // namespace

namespace {

// With text services available, a layout of the manager's kind switches
// to the manager and reports its status; any other layout switches back
// without a record.
TEST_F(ImeTest, LayoutChangesSwitchTheBackEnd) {
    F().textServices = true;
    Start();
    ImeEnable(m_window);
    ASSERT_TRUE(IImeShared().tsfActive);
    // Enabling may have posted a status already, and the next record read must be the one from the
    // layout change.
    Drain();
    // The high digit E marks a layout of the input method manager, and the low word 0x0411 is
    // Japanese. The result 0 means the message is not filtered and still goes on to the window.
    EXPECT_EQ(Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0xE0010411), 0u);
    OsInputMsg msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_STATUS);
    EXPECT_EQ(msg.value, IME_LANG_JPN);
    EXPECT_FALSE(IImeShared().tsfActive);
    // The order matters: the window is parted from its context before the program's own is made
    // and attached, and the reading window is hidden last.
    EXPECT_EQ(F().calls, (std::vector<std::string>{ "associate none", "create", "associate own", "hide reading" }));
    // The manager's messages are now filtered.
    EXPECT_EQ(Post(WM_IME_STARTCOMPOSITION, 0, 0), 1u);
    // The log is cleared so that the check below sees just the calls of the switch back.
    F().calls.clear();
    // A US layout with no E in its high digit, so text services take over again.
    Post(WM_INPUTLANGCHANGE, 0, (LPARAM)0x04090409);
    // Only text services' own status, as the enabled context gets the focus.
    msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_STATUS);
    EXPECT_EQ(msg.x, 1);
    EXPECT_FALSE(OsInputNextMessage(&msg));
    EXPECT_TRUE(IImeShared().tsfActive);
    // The window's own context back, the program's destroyed.
    EXPECT_EQ(F().calls, (std::vector<std::string>{ "associate own", "destroy" }));
    // The same message as above is let through once the manager is no longer the active back end.
    EXPECT_EQ(Post(WM_IME_STARTCOMPOSITION, 0, 0), 0u);
}

} // namespace
