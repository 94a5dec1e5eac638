#include "Ovra/src/ovra_async.h"
#include <atomic>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// A sound of the tests' own: its open records the thread and the order,
// takes as long as it is told, and fails when told to.
std::vector<int> s_order;
int s_callbacks = 0;
OvraResult s_lastCallback = -1;

class TestSound : public AsyncSound {
public:
    explicit TestSound(int id)
        : m_id(id) { m_openState = OVRA_OPEN_LOADING; }
    OvraResult asyncOpen (AsyncRequest *) override {
        m_thread = GetCurrentThreadId();
        m_loadingWhileOpening = (m_asyncFlags & OVRA_SOUND_LOADER_BUSY) == 0 && m_openState == OVRA_OPEN_LOADING;
        Sleep(m_sleepMs);
        s_order.push_back(m_id);
        return m_fail ? ResultFileNotFound : ResultOk;
    }
    OvraResult asyncSeek (AsyncRequest *) override { return ResultOk; }
    OvraSoundHandle asyncHandle () override { return reinterpret_cast<OvraSoundHandle>(this); }
    int m_id;
    DWORD m_thread = 0;
    DWORD m_sleepMs = 0;
    bool m_fail = false;
    bool m_loadingWhileOpening = false;
};

OvraResult Callback (OvraSoundHandle sound, OvraResult result) {
    ++s_callbacks;
    s_lastCallback = result;
    auto * test = reinterpret_cast<TestSound *>(sound);
    EXPECT_TRUE(test->m_asyncFlags & OVRA_SOUND_LOADER_BUSY);
    return ResultOk;
}

AsyncRequest Request (TestSound * sound) {
    AsyncRequest request = {};
    ListInit(&request.m_node);
    request.m_sound = sound;
    request.m_result = -1;
    return request;
}

bool WaitOpened (const TestSound & sound) {
    for (int i = 0; i < 500; ++i) {
        if (sound.m_openState != OVRA_OPEN_LOADING)
            return true;
        Sleep(10);
    }
    return false;
}

TEST(Loader, OneThreadOpensRequestsInOrder) {
    s_order.clear();
    s_callbacks = 0;
    TestSound first(1), second(2), parent(0);
    first.m_sleepMs = 30;
    second.m_fail = true;
    second.m_asyncParent = &parent;
    AsyncRequest a = Request(&first), b = Request(&second);
    b.m_hasCreateInfo = true;
    int user = 0;
    b.m_createInfo.userData = &user;
    b.m_createInfo.nonBlockCallback = reinterpret_cast<void *>(&Callback);
    ASSERT_EQ(AsyncGetLoader(&a), ResultOk);
    ASSERT_EQ(AsyncGetLoader(&b), ResultOk);
    EXPECT_EQ(a.m_loader, b.m_loader);
    EXPECT_EQ(AsyncLoaderCount(), 1);
    AsyncLoader * loader = a.m_loader;
    ASSERT_EQ(loader->queue(&a), ResultOk);
    ASSERT_EQ(loader->queue(&b), ResultOk);
    ASSERT_TRUE(WaitOpened(first));
    ASSERT_TRUE(WaitOpened(second));
    EXPECT_EQ(s_order, std::vector<int>({ 1, 2 }));
    EXPECT_EQ(first.m_thread, second.m_thread);
    EXPECT_NE(first.m_thread, GetCurrentThreadId());
    EXPECT_TRUE(first.m_loadingWhileOpening);
    EXPECT_EQ(first.m_openState, OVRA_OPEN_READY);
    EXPECT_EQ(a.m_result, ResultOk);
    EXPECT_EQ(a.m_loader, nullptr);
    EXPECT_EQ(second.m_openState, OVRA_OPEN_ERROR);
    EXPECT_EQ(parent.m_openState, OVRA_OPEN_ERROR);
    EXPECT_EQ(b.m_result, ResultFileNotFound);
    EXPECT_EQ(s_callbacks, 1);
    EXPECT_EQ(s_lastCallback, ResultFileNotFound);
    EXPECT_EQ(second.m_asyncUserData, &user);
    EXPECT_EQ(second.m_asyncFlags, 0u);
    AsyncReleaseIdle(); // the loader serves on: it is not done
    EXPECT_EQ(AsyncLoaderCount(), 1);
    AsyncReleaseAll();
    EXPECT_EQ(AsyncLoaderCount(), 0);
}

struct Racer {
    std::atomic<bool> * m_go;
    AsyncRequest m_request;
    OvraResult m_result;
};

DWORD WINAPI RacerBody (LPVOID p) {
    auto * r = static_cast<Racer *>(p);
    while (!r->m_go->load())
        YieldProcessor();
    r->m_result = AsyncGetLoader(&r->m_request);
    return 0;
}

// First requests made on several threads at once share one loader.
TEST(Loader, FirstRequestsAtOnceShareOneLoader) {
    constexpr int THREADS = 8;
    std::atomic<bool> go{ false };
    std::vector<Racer> racers(THREADS);
    std::vector<HANDLE> threads;
    for (Racer & racer : racers) {
        racer.m_go = &go;
        racer.m_request = Request(nullptr);
        racer.m_result = -1;
        threads.push_back(CreateThread(nullptr, 0, RacerBody, &racer, 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    go = true;
    WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, INFINITE);
    for (HANDLE thread : threads)
        CloseHandle(thread);
    for (const Racer & racer : racers) {
        EXPECT_EQ(racer.m_result, ResultOk);
        EXPECT_EQ(racer.m_request.m_loader, racers[0].m_request.m_loader);
    }
    EXPECT_EQ(AsyncLoaderCount(), 1);
    AsyncReleaseAll();
}

TEST(Loader, RequestsLeftAtTheLastCloseFail) {
    s_order.clear();
    TestSound slow(1), waiting(2), after(3);
    slow.m_sleepMs = 200;
    AsyncRequest a = Request(&slow), b = Request(&waiting), c = Request(&after);
    ASSERT_EQ(AsyncGetLoader(&a), ResultOk);
    AsyncLoader * loader = a.m_loader;
    ASSERT_EQ(loader->queue(&a), ResultOk);
    for (int i = 0; i < 100 && !loader->m_busy; ++i)
        Sleep(5);
    ASSERT_EQ(loader->queue(&b), ResultOk);
    ASSERT_EQ(loader->queue(&c), ResultOk);
    AsyncReleaseAll();
    EXPECT_EQ(slow.m_openState, OVRA_OPEN_READY);
    EXPECT_EQ(s_order, std::vector<int>({ 1 }));
    EXPECT_EQ(waiting.m_openState, OVRA_OPEN_ERROR);
    EXPECT_EQ(after.m_openState, OVRA_OPEN_ERROR);
    EXPECT_EQ(b.m_result, ResultNotInitialised);
    EXPECT_EQ(c.m_loader, nullptr);
}

} // namespace
