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
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID, void ** out) override {
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef () override { return 2; }
    ULONG STDMETHODCALLTYPE Release () override { return 1; }
};

struct FakeCompartment : Fake_<ITfCompartment> {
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
    c.value.vt = VT_EMPTY;
    EXPECT_EQ(IImeTsfCompartmentValue(&c), 0u);
    c.value.vt = VT_I4;
    c.value.lVal = 1;
    EXPECT_EQ(IImeTsfCompartmentValue(&c), 1u);
    EXPECT_EQ(IImeTsfCompartmentValue(nullptr), 0u);
}

struct FakeCandidates : Fake_<ITfCandidateListUIElementBehavior> {
    std::vector<std::wstring> strings;
    std::vector<UINT> pages;
    UINT selection = 0, page = 0;
    DWORD flags = TF_CLUIE_PAGEINDEX;
    std::vector<UINT> setPages;
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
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
    HRESULT STDMETHODCALLTYPE GetString (UINT index, BSTR * out) override {
        *out = index < strings.size() ? SysAllocString(strings[index].c_str()) : nullptr;
        return *out ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetPageIndex (UINT * index, UINT size, UINT * count) override {
        *count = (UINT)pages.size();
        if (index)
            std::copy(pages.begin(), pages.begin() + std::min<size_t>(size, pages.size()), index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPageIndex (UINT * index, UINT count) override {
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
    HRESULT STDMETHODCALLTYPE GetUIElement (DWORD, ITfUIElement ** out) override {
        *out = element;
        return element ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE EnumUIElements (IEnumTfUIElements **) override { return E_NOTIMPL; }
};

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
    list.pages = { 0, 12, 24 };
    list.page = 1;
    list.selection = 11;
    FakeElements elements;
    elements.element = &list;
    CImeUIElementSink * sink = new CImeUIElementSink(&elements);
    BOOL show = TRUE;
    EXPECT_EQ(sink->BeginUIElement(7, &show), S_OK);
    EXPECT_FALSE(show);
    sink->BeginUIElement(8, &show);
    sink->UpdateUIElement(7);
    EXPECT_EQ(list.setPages, (std::vector<UINT>{ 0, 9, 18 }));
    OsInputMsg msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_CANDIDATE_OPEN);
    EXPECT_EQ(Word(msg, 1), 25u);
    EXPECT_EQ(Word(msg, 3), 11u);
    EXPECT_EQ(Word(msg, 4), 9u);
    EXPECT_EQ(Word(msg, 5), 9u);
    EXPECT_EQ(Word(msg, 6), 9u);
    std::vector<std::wstring> texts = Texts(msg, 9);
    EXPECT_EQ(texts[0], L"w9");
    EXPECT_EQ(texts[1], L"w10");
    // The last page holds what is left; the page size stays at least 9.
    list.flags = 0;
    list.page = 2;
    sink->UpdateUIElement(7);
    msg = Next();
    ASSERT_EQ(msg.kind, OSINPUT_IME_CANDIDATE_CHANGE);
    EXPECT_EQ(Word(msg, 4), 18u);
    EXPECT_EQ(Word(msg, 5), 9u);
    EXPECT_EQ(Word(msg, 6), 7u);
    sink->EndUIElement(7);
    OsInputMsg none;
    EXPECT_FALSE(OsInputNextMessage(&none));
    sink->EndUIElement(8);
    EXPECT_EQ(Next().kind, OSINPUT_IME_CANDIDATE_CLOSE);
    sink->Release();
}

TEST_F(ImeTsfSinks, ServicePagesOfTenKeepPagesOfTen) {
    FakeCandidates list;
    for (int i = 0; i < 30; ++i)
        list.strings.push_back(L"x");
    list.pages = { 0, 10, 20 };
    FakeElements elements;
    elements.element = &list;
    CImeUIElementSink * sink = new CImeUIElementSink(&elements);
    sink->UpdateUIElement(1);
    EXPECT_EQ(list.setPages, (std::vector<UINT>{ 0, 10, 20 }));
    EXPECT_EQ(Word(Next(), 6), 10u);
    sink->Release();
}

struct FakeStoreSink : Fake_<ITextStoreACPSink> {
    std::function<HRESULT(DWORD)> granted;
    std::vector<std::string> calls;
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void ** out) override {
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
        calls.push_back(flags == TS_LF_READWRITE ? "granted rw" : "granted r");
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
        ASSERT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &m_sink, TS_AS_ALL_SINKS), S_OK);
        m_store->SetTextFromControl(L"hello", 5);
    }
    void TearDown () override {
        m_store->UnadviseSink(&m_sink);
        m_store->Release();
        ImeTsfSinks::TearDown();
    }
    // Runs f under a lock of the given kind.
    HRESULT Locked (DWORD flags, std::function<void()> f) {
        m_sink.granted = [f] (DWORD) {
            f();
            return S_OK;
        };
        HRESULT session = E_FAIL;
        EXPECT_EQ(m_store->RequestLock(flags, &session), S_OK);
        m_sink.granted = nullptr;
        return session;
    }
};

TEST_F(ImeTextStore, AWriteLockAskedDuringAReadLockIsGrantedAfterIt) {
    HRESULT inner = E_FAIL, sync = E_FAIL;
    Locked(TS_LF_READ | TS_LF_SYNC, [&] {
        m_store->RequestLock(TS_LF_READWRITE, &inner);
        m_store->RequestLock(TS_LF_READWRITE | TS_LF_SYNC, &sync);
    });
    EXPECT_EQ(inner, TS_S_ASYNC);
    EXPECT_EQ(sync, TS_E_SYNCHRONOUS);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{ "granted r", "granted rw" }));
    // Without a sink no lock is granted.
    CImeTextStore * bare = new CImeTextStore(m_window);
    HRESULT session;
    EXPECT_EQ(bare->RequestLock(TS_LF_READ, &session), E_UNEXPECTED);
    bare->Release();
}

TEST_F(ImeTextStore, SelectionsAndTextNeedTheirLocks) {
    TS_SELECTION_ACP sel = { 2, 99, { TS_AE_END, FALSE } };
    EXPECT_EQ(m_store->SetSelection(1, &sel), TS_E_NOLOCK);
    ImeEnable(m_window);
    Locked(TS_LF_READWRITE, [&] { EXPECT_EQ(m_store->SetSelection(1, &sel), S_OK); });
    // The selection beyond the text end ends at the text end, and the edit
    // control hears of it.
    OsInputMsg msg = Next();
    EXPECT_EQ(msg.kind, OSINPUT_IME_SELECTION);
    EXPECT_EQ(msg.x, (int32_t)TS_AE_END);
    EXPECT_EQ(msg.code, 2u);
    EXPECT_EQ(msg.value, 5u);
    TS_SELECTION_ACP got = {};
    ULONG fetched = 0;
    Locked(TS_LF_READ, [&] { m_store->GetSelection(TF_DEFAULT_SELECTION, 1, &got, &fetched); });
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got.acpEnd, 5);
    // Inserting replaces the selection.
    TS_TEXTCHANGE change = {};
    LONG start = 0, end = 0;
    Locked(TS_LF_READWRITE, [&] { EXPECT_EQ(m_store->InsertTextAtSelection(0, L"y!", 2, &start, &end, &change), S_OK); });
    EXPECT_EQ(change.acpStart, 2);
    EXPECT_EQ(change.acpOldEnd, 5);
    EXPECT_EQ(change.acpNewEnd, 4);
    EXPECT_EQ(m_sink.calls.back(), "layout");
    WCHAR text[16] = {};
    ULONG count = 0, runs = 0;
    TS_RUNINFO run = {};
    LONG next = 0;
    EXPECT_EQ(m_store->GetText(0, -1, text, 16, &count, &run, 1, &runs, &next), TS_E_NOLOCK);
    Locked(TS_LF_READ, [&] {
        EXPECT_EQ(m_store->GetText(0, -1, text, 16, &count, &run, 1, &runs, &next), S_OK);
        EXPECT_EQ(std::wstring(text, count), L"hey!");
        EXPECT_EQ(next, 4);
        EXPECT_EQ(m_store->GetText(9, -1, text, 16, &count, &run, 1, &runs, &next), TS_E_INVALIDPOS);
        EXPECT_EQ(m_store->InsertTextAtSelection(TF_IAS_NOQUERY | TS_IAS_QUERYONLY, L"z", 1, &start, &end, &change), E_INVALIDARG);
    });
    // One sink only.
    FakeStoreSink other;
    EXPECT_EQ(m_store->AdviseSink(IID_ITextStoreACPSink, &other, 0), CONNECT_E_ADVISELIMIT);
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
    ImeEnable(m_window);
    ImeSetText(L"abc", 3);
    ImeSetSelection(0, 1, 2);
    ImeDisable(m_window);
    ImeDetachWindow(m_window);
    EXPECT_FALSE(IImeShared().tsfAvailable);
}

} // namespace
