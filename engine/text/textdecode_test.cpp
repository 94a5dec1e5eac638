// String files, the string cache, template substitution and decoding.
#include "engine/text/texttest.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testcatch.h"

#include <random>

namespace {

class TextDecodeTest : public TextTest {};

// Writes the claimed size over the first two bytes, low byte first, whatever the real length is:
// 40 becomes 0x28 0x00. That makes records whose size disagrees with the file around them.
std::string HeaderOnly (uint16_t bytes, uint16_t base, uint8_t bits) {
    std::string record = TextWriterRecord(base, bits, "");
    record[0] = (char)(bytes & 0xFF);
    record[1] = (char)(bytes >> 8);
    return record;
}

TEST_F(TextDecodeTest, UnpacksPlainAndPackedRecords) {
    struct Case {
        const char * what;
        std::string record;
        std::wstring text;
    };
    // Records that hold zero bytes are built with an explicit length, because a string made from a
    // bare literal would end at the first zero.
    const Case cases[] = {
        { "plain UTF-16", TextWriterPlain(L"Hello \xAC00"), L"Hello \xAC00" },
        { "empty", TextWriterPlain(L""), L"" },
        { "packed, 8 bits from 0x40", TextWriterRecord(0x40, 8, std::string("\x41\x09\x1B\x00", 4)), L"at " },
        { "packed, 7 bits", TextWriterPacked(L"Sword (3)", 0x40, 7), L"Sword (3)" },
        { "packed, 16 bits", TextWriterPacked(L"\xD55C\xAE00", 0xD000, 16), L"\xD55C\xAE00" },
        // Base 0 with 16 bits but an odd length is packed: 0x0009 is t.
        { "odd length", TextWriterRecord(0, 16, std::string("\x09\x00\x1B", 3)), L"t " },
        // No 0 index: the text still ends after its characters.
        { "packed without a terminator", TextWriterRecord(0x40, 3, "\xFF"), L"662" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        const StringHeader * record = reinterpret_cast<const StringHeader *>(c.record.data());
        const wchar_t * text = TextUnpackRecord(record, 0);
        EXPECT_EQ(std::wstring(text), std::wstring(c.text.c_str()));
        // The unpacked text must end in a zero even when the record carries none, since the
        // decoder reads it as a terminated string.
        EXPECT_EQ(TextGetContext()->templateBuffer.ArrayTop(), 0);
    }
}

TEST_F(TextDecodeTest, DeciphersWithTheKeyOfTheCodedText) {
    // "Hi!" in UTF-16 under RC4 with the key material folded from
    // 0x0123456789ABCDEF, computed apart from this program's cipher.
    const std::string record = TextWriterRecord(0, 16, std::string("\xED\xF5\xEB\x75\x15\x76", 6));
    const StringHeader * header = reinterpret_cast<const StringHeader *>(record.data());
    EXPECT_EQ(std::wstring(TextUnpackRecord(header, 0x0123456789ABCDEFull)), L"Hi!");
    // The writer of the tests is held against the same fixed bytes as the reader, so a mistake
    // shared by the two ciphers would still show.
    EXPECT_EQ(TextWriterPlain(L"Hi!", 0x0123456789ABCDEFull), record);
    EXPECT_NE(std::wstring(TextUnpackRecord(header, 0)), L"Hi!");
}

TEST_F(TextDecodeTest, DecodesFromStringFiles) {
    // Four strings go to a file, so the first list holds ids 0 to 3 and the second 4 to 7. Ids 0
    // and 7, the first and the last, are empty on purpose.
    SetFiles(0, 4, { { TextWriterPlain(L""), TextWriterPlain(L"one"), TextWriterPlain(L"two %num1% %str1%"), TextWriterPacked(L"three", 0x40, 7) }, { TextWriterPlain(L"four"), TextWriterPlain(L"Hello %str1%!"), TextWriterPlain(L"world"), TextWriterPlain(L"") } });
    EXPECT_EQ(Decode(TextEncode(1)), L"one");
    EXPECT_EQ(Decode(TextEncode(3)), L"three");
    // Code 1 fills %num1% and code 7 fills %str1%. The brackets of [x] are escaped by the encoder
    // and come out again as plain characters, not as markup.
    EXPECT_EQ(Decode(TextEncodeFormat(2, 1, 1234, 7, L"[x]", 0)), L"two 1,234 [x]");
    EXPECT_EQ(Decode(TextConcat(TextEncode(1), 4)), L"onefour");
    // The nested text resolves first and makes the outer one ready.
    EXPECT_EQ(Decode(TextEncodeFormat(5, 10, TextEncode(6), 0)), L"Hello world!");
    EXPECT_EQ(Decode(TextEncode(0)), L"");
    EXPECT_EQ(Decode(TextEncode(7)), L"");
}

TEST_F(TextDecodeTest, CachedStringsDecodeBeforeTextDecodeReturns) {
    SetFiles(0, 2, { { TextWriterPlain(L"a"), TextWriterPlain(L"b") } });
    // This first decode loads the file, which brings both of its strings into the cache for the
    // check below.
    EXPECT_EQ(Decode(TextEncode(1)), L"b");
    Result result;
    // TextDecode is called directly, without a wait or an update after it. Strings 1 and 0 have to
    // be resolved one after the other within the call; string 0 has no %str1%, so the nested b
    // does not show.
    TextDecode(TextEncodeFormat(0, 10, TextEncode(1), 0), OnResult, reinterpret_cast<uintptr_t>(&result));
    EXPECT_EQ(result.calls, 1u);
    EXPECT_EQ(result.text, L"a");
    EXPECT_EQ(ITextActiveRequests(), 0u);
}

TEST_F(TextDecodeTest, EncipheredStringsNeedTheirKey) {
    const uint64_t key = 0x1122334455667788ull;
    SetFiles(0, 2, { { TextWriterPlain(L"open"), TextWriterPacked(L"secret", 0x40, 7, key) } });
    TArray<wchar_t> coded;
    // The text is put together by hand, as the encoders write an id without a key: first the id
    // word, then the words of the key, then the final zero.
    coded.ArrayAdd((wchar_t)(WORD_VALUE_BASE + 1));
    TextWriteValue(&coded, key);
    coded.ArrayAdd(0);
    EXPECT_EQ(Decode(coded.Ptr()), L"secret");
}

TEST_F(TextDecodeTest, ControlCharactersGiveTheEmptyText) {
    SetFiles(0, 4, { { TextWriterPlain(L"tab\there"), TextWriterPlain(L"line\nfeed"), TextWriterPlain(std::wstring(L"x\x0001y", 3)), TextWriterPlain(std::wstring(L"%str1%\x0005", 7)) } });
    CLogCapture log;
    EXPECT_EQ(Decode(TextEncode(0)), L"");
    EXPECT_TRUE(log.Contains("Invalid string:"));
    // The tab of the template stands as the control character 0x1A.
    EXPECT_TRUE(log.Contains("0074 0061 0062 001a 0068 0065 0072 0065"));
    // The line feed is the one control character that a decoded text may hold.
    EXPECT_EQ(Decode(TextEncode(1)), L"line\nfeed");
    // Characters 1 to 9 in a template cannot reach a literal segment.
    EXPECT_EQ(Decode(TextEncode(2)), L"");
    // The parameter is harmless here; the character 5 in the template around it is what empties
    // the whole text.
    EXPECT_EQ(Decode(TextEncodeFormat(3, 7, L"a", 0)), L"");
}

TEST_F(TextDecodeTest, InvalidStringFilesAnswerTheirWaitersWithTheEmptyText) {
    struct Case {
        const char * what;
        std::vector<std::string> records;
        unsigned badId;
    };
    const Case cases[] = {
        { "one record short", { TextWriterPlain(L"a"), TextWriterPlain(L"b"), TextWriterPlain(L"c") }, 3 },
        { "a size below the header", { TextWriterPlain(L"a"), HeaderOnly(4, 0, 16), TextWriterPlain(L"c"), TextWriterPlain(L"d") }, 1 },
        { "a size beyond the file", { TextWriterPlain(L"a"), TextWriterPlain(L"b"), TextWriterPlain(L"c"), HeaderOnly(40, 0, 16) }, 3 },
        { "a bit width of 0", { TextWriterPlain(L"a"), HeaderOnly(8, 0x40, 0) + "xy", TextWriterPlain(L"c"), TextWriterPlain(L"d") }, 1 },
        { "a bit width of 17", { TextWriterPlain(L"a"), HeaderOnly(8, 0x40, 17) + "xy", TextWriterPlain(L"c"), TextWriterPlain(L"d") }, 1 },
    };
    // Every case gets a language of its own, so strings cached by the case before cannot answer
    // for this one.
    unsigned language = 0;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        SetFiles(language, 4, { c.records });
        ASSERT_TRUE(TextSetLanguage(language));
        CLogCapture log;
        // The string before the bad record is kept; the others come empty.
        EXPECT_EQ(Decode(TextConcat(TextEncode(0), 3)), L"a");
        // The log has to name the string whose record is bad, which in three of the cases lies
        // before the string 3 that was asked for.
        EXPECT_TRUE(log.Contains("Invalid text string file data at language " + std::to_string(language)) && log.Contains(" string " + std::to_string(c.badId))) << c.what;
        EXPECT_EQ(ITextActiveRequests(), 0u);
        ++language;
    }
}

// The refusal procedure of the test stands in for the downloader: it
// stores the next copy of the file, while there is one.
std::string s_nextCopy;
// Counts the calls of FetchAgain. It outlives a test, so the test that uses it sets it to 0 first.
unsigned s_refusals;

// The null archive stands for the default one, which the test must have set before. The function
// returns void because ASSERT_TRUE leaves by a plain return; a failure ends this helper, not the
// test.
void StoreCopy (FileId fileId, const std::string & data) {
    HFile f = FileOpenIdStream(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(f);
    EXPECT_TRUE(FileWrite(f, data.data(), (unsigned)data.size()));
    EXPECT_TRUE(FileClose(f));
}

bool FetchAgain (FileId fileId) {
    ++s_refusals;
    if (s_nextCopy.empty())
        return false;
    StoreCopy(fileId, s_nextCopy);
    // The copy is used up, so the next refusal returns false and its file counts as not to be had
    // again.
    s_nextCopy.clear();
    return true;
}

// A string file of the archive that is not one leaves the archive, and its
// waiters wait for the copy fetched again; a bad copy with none to follow
// leaves too, and its waiters get the empty text.
TEST_F(TextDecodeTest, ABadStringFileOfTheArchiveLeavesItAndComesAgain) {
    int error = 0;
    HArchive archive = ArchiveOpen(m_dir.Path(L"strings.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    // The default archive is set outside the test's text context.
    PropContextSet(m_previous);
    ArchiveSetDefault(archive);
    // The text calls below work on the context of the test, so it has to be current again before
    // the first of them.
    PropContextSet(m_context);
    FileSetRefusedProc(FetchAgain);
    s_refusals = 0;
    constexpr FileId GOOD_LATER = 0x4400, BAD_TWICE = 0x4401;
    const std::string garbage = "\x20\x00\x40\x00\x30\x00 garbage that is no string file at all";
    StoreCopy(GOOD_LATER, garbage);
    StoreCopy(BAD_TWICE, garbage);
    wchar_t paths[2][FILE_ID_PATH_CHARS];
    FileMakeIdPath(GOOD_LATER, paths[0]);
    FileMakeIdPath(BAD_TWICE, paths[1]);
    // With two strings per file, ids 0 and 1 belong to GOOD_LATER and ids 2 and 3 to BAD_TWICE.
    // The download function does nothing, as the files are in the archive already and FetchAgain
    // supplies the new copy.
    TextSetDownloadFunc([] (FileId) {}, 2);
    const wchar_t * pointers[] = { paths[0], paths[1] };
    TextSetLanguageFiles(0, 2, pointers);
    CLogCapture log;
    s_nextCopy = TextWriterPlain(L"a") + TextWriterPlain(L"b");
    // The garbage is refused first, FetchAgain stores the waiting good copy, and the same decode
    // then gets its string from that.
    EXPECT_EQ(Decode(TextEncode(1)), L"b");
    EXPECT_EQ(s_refusals, 1u);
    EXPECT_TRUE(log.Contains("00004400 refused (not a string file): deleted, fetched again"));
    // String 3 lies in the second file, and no copy is left for it, so its waiter gets the empty
    // text and not an endless wait.
    EXPECT_EQ(Decode(TextEncode(3)), L"");
    EXPECT_EQ(s_refusals, 2u);
    EXPECT_TRUE(log.Contains("00004401 refused (not a string file): deleted, not fetched again"));
    // A file of the archive is all or nothing: a good first record of a
    // bad file, or bytes past the last record, keep nothing of it.
    constexpr FileId PARTLY_GOOD = 0x4402, LONG = 0x4403;
    // The first record is good, the second claims 4 bytes, which is less than its header.
    StoreCopy(PARTLY_GOOD, TextWriterPlain(L"e") + HeaderOnly(4, 0, 16));
    // Two good records fill the file's share of strings, and the byte behind them is one too many.
    StoreCopy(LONG, TextWriterPlain(L"g") + TextWriterPlain(L"h") + "\x01");
    wchar_t more[2][FILE_ID_PATH_CHARS];
    FileMakeIdPath(PARTLY_GOOD, more[0]);
    FileMakeIdPath(LONG, more[1]);
    const wchar_t * morePointers[] = { more[0], more[1] };
    TextSetLanguageFiles(1, 2, morePointers);
    ASSERT_TRUE(TextSetLanguage(1));
    // String 0 is the good record e, yet it comes back empty. A file outside the archive, as in
    // the test before, keeps the strings in front of the bad record.
    EXPECT_EQ(Decode(TextEncode(0)), L"");
    EXPECT_EQ(Decode(TextEncode(2)), L"");
    EXPECT_TRUE(log.Contains("Invalid text string file data at language 1: 1 bytes past string 3"));
    EXPECT_FALSE(ArchiveHasFile(nullptr, PARTLY_GOOD, 0));
    EXPECT_FALSE(ArchiveHasFile(nullptr, LONG, 0));
    ASSERT_TRUE(TextSetLanguage(0));
    EXPECT_FALSE(ArchiveHasFile(nullptr, BAD_TWICE, 0));
    // This id is still in the archive because the good copy took the place of the garbage.
    EXPECT_TRUE(ArchiveHasFile(nullptr, GOOD_LATER, 0));
    EXPECT_EQ(ITextActiveRequests(), 0u);
    // The refusal procedure and the default archive were set beyond the test's own context, so
    // they are put back by hand; the archive is closed in the context in which it was made the
    // default.
    FileSetRefusedProc(nullptr);
    PropContextSet(m_previous);
    FileTestCloseArchive(archive);
    PropContextSet(m_context);
}

TEST_F(TextDecodeTest, IdsBeyondTheFilesDecodeEmpty) {
    SetFiles(0, 2, { { TextWriterPlain(L"a"), TextWriterPlain(L"b") } });
    CLogCapture log;
    // One file of two strings cannot hold id 1000000. That segment decodes empty without waiting
    // for a file, and the b in front of it is kept.
    EXPECT_EQ(Decode(TextConcat(TextEncode(1), 1000000)), L"b");
    EXPECT_TRUE(log.Contains("Text: string 1000000 of language 0 is in no string file"));
}

TEST_F(TextDecodeTest, AStringWithoutTextIsNamedOnceInTheLog) {
    SetFiles(0, 4, { { TextWriterPlain(L"a"), TextWriterPlain(L""), TextWriterPlain(L"c"), TextWriterPlain(L"") } });
    SetFiles(1, 4, { { TextWriterPlain(L""), TextWriterPlain(L"b"), TextWriterPlain(L""), TextWriterPlain(L"d") } });
    CLogCapture log;
    EXPECT_EQ(Decode(TextConcat(TextConcat(TextEncode(0), 1), 2)), L"ac");
    // Asked for again, also after the cache dropped it: no second line.
    EXPECT_EQ(Decode(TextEncode(1)), L"");
    // The time passed is one past the keep time, so the cached strings are dropped and the next
    // decode loads them again. The record of what was logged must outlive the cache entries.
    TextUpdate(TEXT_STRING_KEEP_MS + 1);
    TextUpdate(0);
    // String 1 was named before and adds no line; string 3 is asked for here for the first time
    // and adds one.
    EXPECT_EQ(Decode(TextConcat(TextEncode(1), 3)), L"");
    ASSERT_TRUE(TextSetLanguage(1));
    // The lines are kept per language as well as per id. String 0 of language 1 is empty too but
    // is not asked for, so the list below has no line for it.
    EXPECT_EQ(Decode(TextConcat(TextEncode(1), 2)), L"b");
    std::vector<std::string> named;
    for (const std::string & line : log.Lines())
        if (line.find("has no text") != std::string::npos)
            named.push_back(line.substr(line.find("Text: ")));
    EXPECT_EQ(named, (std::vector<std::string>{ "Text: string 1 of language 0 has no text", "Text: string 3 of language 0 has no text", "Text: string 2 of language 1 has no text" }));
}

// A text asked for that has no words is named in the log the first time
// only, whether its record is empty or no file holds it; the words of the
// others are not logged.
TEST_F(TextDecodeTest, ATextWithoutWordsIsNamedOnceInTheLog) {
    SetFiles(0, 4, { { TextWriterPlain(L"a"), TextWriterPlain(L""), TextWriterPlain(L"c"), TextWriterPlain(L"d") } });
    CLogCapture log;
    const auto count = [&] (const std::string & text) {
        unsigned n = 0;
        for (const std::string & line : log.Lines())
            n += line.find(text) != std::string::npos;
        return n;
    };
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Decode(TextConcat(TextConcat(TextEncode(0), 1), 2)), L"ac");
        // Id 5000 lies far beyond the single file of four strings, which gives the other kind of
        // message.
        EXPECT_EQ(Decode(TextConcat(TextEncode(3), 5000)), L"d");
    }
    EXPECT_EQ(count("Text: string 1 of language 0 has no text"), 1u);
    EXPECT_EQ(count("Text: string 5000 of language 0 is in no string file"), 1u);
    // Counted without an id, so a line about one of the strings that do have words would be caught
    // as well.
    EXPECT_EQ(count("has no text"), 1u);
}

TEST_F(TextDecodeTest, LanguagesWithoutFilesAreRefused) {
    // LANGUAGES is one past the last valid index.
    EXPECT_FALSE(TextSetLanguage(LANGUAGES));
    EXPECT_TRUE(TextSetLanguage(3)); // no files anywhere yet
    SetFiles(0, 2, { { TextWriterPlain(L"a"), TextWriterPlain(L"b") } });
    // Set before the files: decodes read English.
    EXPECT_EQ(Decode(TextEncode(1)), L"b");
    // With files present for some language, one without files is refused, and the setting made
    // before stays as it was.
    EXPECT_FALSE(TextSetLanguage(2));
    EXPECT_EQ(TextGetLanguage(), 3u);
    EXPECT_TRUE(TextSetLanguage(0));
}

void DownloadCounter (FileId fileId);
// The ids in the order they were asked for. The list is shared by the tests that use
// DownloadCounter, so each of them clears it first.
std::vector<FileId> s_downloads;
void DownloadCounter (FileId fileId) {
    s_downloads.push_back(fileId);
}

TEST_F(TextDecodeTest, AFileThatNeverArrivesIsAskedForOnceAndAnsweredEmpty) {
    s_downloads.clear();
    TextSetDownloadFunc(DownloadCounter, 8);
    wchar_t idPath[FILE_ID_PATH_CHARS];
    // The path is made from a file id and names no file on disk, which is what makes the cache ask
    // the download function for it.
    FileMakeIdPath(0x1234, idPath);
    const wchar_t * paths[] = { idPath };
    TextSetLanguageFiles(0, 1, paths);
    Result result;
    TextDecode(TextEncode(3), OnResult, reinterpret_cast<uintptr_t>(&result));
    // Stops short of the full wait, so the waiter must still be without an answer; the single
    // update further down reaches the limit.
    for (unsigned ms = 0; ms < TEXT_FILE_WAIT_MS - 1000; ms += 1000)
        TextUpdate(1000);
    EXPECT_EQ(result.calls, 0u);
    // The updates in between must not ask for the file again, or this list would hold the id more
    // than once.
    EXPECT_EQ(s_downloads, std::vector<FileId>{ 0x1234 });
    CLogCapture log;
    TextUpdate(1000);
    EXPECT_EQ(result.calls, 1u);
    EXPECT_EQ(result.text, L"");
    EXPECT_TRUE(log.Contains("Text string file of language 0 strings 0 to 7 not available"));
    EXPECT_EQ(s_downloads.size(), 1u);
}

// A string file the server does not hold answers its waiters at once; its
// language, unless it is the current one, is then one without strings:
// refused, and its texts read in English.
TEST_F(TextDecodeTest, AFileThatCannotBeHadAnswersAtOnceAndItsLanguageHasNoStrings) {
    SetFiles(0, 8, { { TextWriterPlain(L"zero"), TextWriterPlain(L"one") } });
    s_downloads.clear();
    TextSetDownloadFunc(DownloadCounter, 8);
    wchar_t german[FILE_ID_PATH_CHARS], french[FILE_ID_PATH_CHARS];
    FileMakeIdPath(0x1234, german);
    FileMakeIdPath(0x2345, french);
    const wchar_t * germanPaths[] = { german };
    const wchar_t * frenchPaths[] = { french };
    TextSetLanguageFiles(3, 1, germanPaths);
    TextSetLanguageFiles(2, 1, frenchPaths);
    // The current language's file: its waiter is answered, the language kept.
    ASSERT_TRUE(TextSetLanguage(3));
    Result result;
    TextDecode(TextEncode(1), OnResult, reinterpret_cast<uintptr_t>(&result));
    TextUpdate(10);
    EXPECT_EQ(result.calls, 0u);
    TextSetFileUnavailable(0x9999); // no string file: nothing
    EXPECT_EQ(result.calls, 0u);
    // No update follows before the checks, so the waiter has to be answered inside this call.
    TextSetFileUnavailable(0x1234);
    EXPECT_EQ(result.calls, 1u);
    EXPECT_EQ(result.text, L"");
    // Language 3 was the current one when its file was reported, so it can still be selected;
    // language 2 further down was not, and is refused.
    EXPECT_TRUE(TextSetLanguage(3));
    // Another language: refused from then on, and read in English.
    ASSERT_TRUE(TextSetLanguage(0));
    TextSetFileUnavailable(0x2345);
    EXPECT_FALSE(TextSetLanguage(2));
    EXPECT_EQ(TextGetLanguage(), 0u);
    EXPECT_EQ(Decode(TextEncode(1)), L"one");
    EXPECT_EQ(ITextActiveRequests(), 0u);
}

TEST_F(TextDecodeTest, FilesStillMissingArePolledOnAThrottle) {
    TextSetDownloadFunc(nullptr, 2);
    const std::wstring path = m_dir.Path(L"never.dat");
    const wchar_t * paths[] = { path.c_str() };
    TextSetLanguageFiles(0, 1, paths);
    Result result;
    TextDecode(TextEncode(1), OnResult, reinterpret_cast<uintptr_t>(&result));
    // Past 256 ms a poll is due each time the waited time crosses a
    // multiple of 128 ms: the wait ends at the first poll after it.
    TextUpdate(TEXT_FILE_WAIT_MS - 1000);
    unsigned waited = TEXT_FILE_WAIT_MS - 1000;
    // The upper bound ends the loop if no answer comes; the comparison after it then fails and the
    // test does not hang.
    while (!result.calls && waited < TEXT_FILE_WAIT_MS + 1000) {
        TextUpdate(1);
        ++waited;
    }
    // This is the first multiple of 128 above the wait time. A wait of 1000, for example, would
    // give 1000 / 128 = 7 and so 8 * 128 = 1024.
    EXPECT_EQ(waited, (TEXT_FILE_WAIT_MS / 128 + 1) * 128);
    EXPECT_EQ(result.text, L"");
}

TEST_F(TextDecodeTest, CancelDuringADownloadFinishesSilently) {
    TextSetDownloadFunc(nullptr, 2);
    const std::wstring path = m_dir.Path(L"late.dat");
    const wchar_t * paths[] = { path.c_str() };
    TextSetLanguageFiles(0, 1, paths);
    Result result;
    TextDecode(TextEncode(1), OnResult, reinterpret_cast<uintptr_t>(&result));
    TextUpdate(10);
    TextDecodeCancel(OnResult, reinterpret_cast<uintptr_t>(&result));
    // A cancelled request stays active, because the cache still holds it as a waiter for its
    // string.
    EXPECT_EQ(ITextActiveRequests(), 1u);
    ASSERT_TRUE(TestWriteFile(path, TextWriterPlain(L"a") + TextWriterPlain(L"b")));
    const DWORD start = GetTickCount();
    // The file may take real time to load, so the loop runs against the clock. Updates of 200 ms
    // cross a multiple of 128 every time, which makes a poll due in each of them.
    while (ITextActiveRequests() && GetTickCount() - start < FILE_TEST_DEADLINE_MS) {
        Sleep(1);
        TextUpdate(200);
    }
    EXPECT_EQ(ITextActiveRequests(), 0u);
    // The request has gone through its normal end and is ready for reuse, though its result
    // function was not called.
    EXPECT_EQ(ITextFreeRequests(), 1u);
    EXPECT_EQ(result.calls, 0u);
}

TEST_F(TextDecodeTest, UnusedStringsAreDroppedAfterAMinute) {
    std::vector<std::string> records;
    for (unsigned i = 0; i < 300; ++i)
        records.push_back(TextWriterPlain(L"s" + std::to_wstring(i)));
    SetFiles(0, 300, { records });
    // One decode loads the whole file, so all 300 strings are in the cache although 299 of them
    // were not asked for.
    EXPECT_EQ(Decode(TextEncode(299)), L"s299");
    CStringCache & cache = TextGetContext()->cache;
    EXPECT_EQ(cache.EntryCount(), 300u);
    // A string that is exactly as old as the keep time stays; the millisecond after it is what
    // starts the dropping.
    TextUpdate(TEXT_STRING_KEEP_MS);
    EXPECT_EQ(cache.EntryCount(), 300u);
    TextUpdate(1);
    EXPECT_EQ(cache.EntryCount(), 300u - TEXT_DROP_PER_UPDATE);
    // Updates without elapsed time go on with the dropping. Three updates empty the cache of 300,
    // so the limit per update must be at least 100.
    TextUpdate(0);
    TextUpdate(0);
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(TextDecodeTest, AStringAwaitingItsFileDoesNotHoldBackTheDropping) {
    SetFiles(0, 2, { { TextWriterPlain(L"a"), TextWriterPlain(L"b") } });
    const std::wstring missing = m_dir.Path(L"missing.dat");
    const wchar_t * paths[] = { missing.c_str() };
    TextSetLanguageFiles(2, 1, paths);
    ASSERT_TRUE(TextSetLanguage(2));
    Result waiting;
    TextDecode(TextEncode(0), OnResult, reinterpret_cast<uintptr_t>(&waiting));
    ASSERT_TRUE(TextSetLanguage(0));
    EXPECT_EQ(Decode(TextEncode(1)), L"b");
    CStringCache & cache = TextGetContext()->cache;
    // The two strings of language 0 and the one of language 2 that still waits for its file. The
    // waiting one was asked for first.
    EXPECT_EQ(cache.EntryCount(), 3u);
    TextUpdate(TEXT_STRING_KEEP_MS + 1);
    EXPECT_EQ(cache.EntryCount(), 1u);
    // The waiting string has to stay however old it is, since a request still depends on it, but
    // the two behind it must go all the same.
    EXPECT_TRUE(cache.Find(2, 0));
    EXPECT_EQ(waiting.calls, 0u);
}

// Substitution, as the decoder runs it between two deliveries.
std::wstring Substituted (const wchar_t * coded, uint32_t stringId, const wchar_t * templ, std::vector<uint32_t> * ready = nullptr) {
    // Runs a single substitution step without cache or request. The string returned includes the
    // final zero, so Literal and the word lists of the tests have to end in one too.
    TArray<wchar_t> dest;
    TArray<uint32_t> ids;
    const wchar_t * term = coded + StrLen(coded) + 1;
    CParser::Substitute(coded, term, stringId, templ, &dest, &ids);
    if (ready)
        ready->assign(ids.begin(), ids.end());
    // Substitution has to leave a valid coded text whatever the template holds, because the
    // decoder feeds the result into the next step.
    EXPECT_EQ(CParser::Validate(dest.Ptr(), dest.Term(), false), dest.Term());
    return std::wstring(dest.Ptr(), dest.Count());
}

std::wstring Literal (const std::wstring & text) {
    // A coded text of one literal segment: 3, the characters, 1 and 0. The text is not escaped
    // here, so expected values carry their backslashes themselves.
    return std::wstring(1, CONCAT_LITERAL) + text + std::wstring(1, TERM_INTERMEDIATE) + std::wstring(1, L'\0');
}

TEST_F(TextDecodeTest, TemplateTokensAreFilledIn) {
    struct Case {
        const wchar_t * templ;
        const wchar_t * coded;
        std::wstring literal;
    };
    // The values 1 and 0 show the singular and the plural mark, and 1234567 the separator marks,
    // all left for the fixups to resolve. An unclosed % cuts the rest, a parameter that is missing
    // gives nothing, and of two parameters with code 1 the first counts. Names match in either
    // case, and the order of the parameters does not matter.
    const Case cases[] = {
        { L"a %num1% b", TextEncodeFormat(5, 1, 1, 0), L"a 1[sing] b" },
        { L"a %num1% b", TextEncodeFormat(5, 1, 1234567, 0), L"a 1[sep]234[sep]567[plur] b" },
        { L"%num1%", TextEncodeFormat(5, 1, 0, 0), L"0[plur]" },
        { L"100%% sure", TextEncode(5), L"100% sure" },
        { L"cut %num here", TextEncode(5), L"cut " },
        { L"[%num2%]", TextEncodeFormat(5, 1, 3, 0), L"[]" },
        { L"%num7%x", TextEncodeFormat(5, 1, 3, 0), L"x" },
        { L"%num1%", TextEncodeFormat(5, 1, 3, 1, 4, 0), L"3[plur]" },
        { L"%NUM1% %Str2%", TextEncodeFormat(5, 8, L"a\\b", 1, 2, 0), L"2[plur] a\\\\b" },
        { L"<%str1%>", TextEncodeFormat(5, 10, Literal(L"in").c_str(), 0), L"<in>" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.templ, c.templ + StrLen(c.templ)));
        EXPECT_EQ(Substituted(c.coded, 5, c.templ), Literal(c.literal));
    }
}

TEST_F(TextDecodeTest, SubstitutionReplacesOnlyReadySegments) {
    const wchar_t * inner = TextEncode(6);
    // The text becomes string 5, string 7, and a second string 5 that nests string 6 under code
    // 10.
    const wchar_t * coded = TextConcat(TextEncode(5), 7);
    coded = TextConcatFormat(coded, 5, 10, inner, 0);
    std::vector<uint32_t> ready;
    const std::wstring once = Substituted(coded, 5, L"X", &ready);
    // The first 5 is replaced, the one waiting for 6 is kept.
    EXPECT_EQ(WordsOf(once.c_str()), (Words{ 3, 'X', 1, 2, 263, 2, 261, 266, 262, 1, 0 }));
    // Strings 6 and 7 were ready from the start, so this step makes nothing new ready.
    EXPECT_TRUE(ready.empty());
    const std::wstring twice = Substituted(once.c_str(), 6, L"Y", &ready);
    // The nested 262 is now the literal 3, Y, 1, and the 1 behind it still closes parameter 266.
    // With nothing left to wait for inside it, string 5 is ready.
    EXPECT_EQ(WordsOf(twice.c_str()), (Words{ 3, 'X', 1, 2, 263, 2, 261, 266, 3, 'Y', 1, 1, 0 }));
    EXPECT_EQ(ready, std::vector<uint32_t>{ 5 });
}

// TextDecode asserts that it has a result function, so a caller with no interest in the text
// passes this one.
void Nothing (uintptr_t, const wchar_t *) {}

// Seeded random word arrays: whatever validation lets through decodes
// without a fatal check, whatever the string files hold.
TEST_F(TextDecodeTest, RandomCodedTextsNeverAssert) {
    // The seed is fixed and the sequence of mt19937 is set by the standard, so a failure comes
    // back on the next run.
    std::mt19937 random(1234);
    std::vector<std::string> records;
    for (unsigned i = 0; i < 8; ++i) {
        std::string data;
        const unsigned length = random() % 24;
        for (unsigned j = 0; j < length; ++j)
            data.push_back((char)random());
        // Odd ids get base 0 with 16 bits, the form of plain text when the length is even; even
        // ids get a random base and a width from 1 to 16.
        records.push_back(TextWriterRecord(i % 2 ? 0 : (uint16_t)random(), i % 2 ? 16 : (uint8_t)(1 + random() % 16), data));
    }
    // One record is written by hand, so that placeholders, markup and escapes take part, which
    // random bytes would seldom form.
    records[0] = TextWriterPlain(L"%str1%[an]\\[%num1%] [f:\"x\"][pl:\"y\"][le][\xC740\xB294]<b>[");
    SetFiles(0, 8, { records });
    // The words are chosen to be near valid text: separators and end words, markup characters, ids
    // and parameter codes, and value words that ask for another one. Words drawn from the full
    // range would rarely pass validation.
    const uint16_t alphabet[] = { 0, 1, 2, 3, 5, 10, 'a', '%', '[', ']', '\\', '"', 256, 257, 258, 263, 266, 267, 270, 272, 259, 262, 0x8101, 0x8180, 0x0105, 0x0107, 0x7FFF };
    unsigned valid = 0;
    unsigned results = 0;
    for (unsigned i = 0; i < 4000; ++i) {
        Words words;
        const unsigned length = 1 + random() % 16;
        for (unsigned j = 0; j < length; ++j)
            words.push_back(alphabet[random() % arrsize(alphabet)]);
        // Half of the texts begin with a word that can be an id, since TextDecode needs one at the
        // start.
        if (random() % 2)
            words[0] = (uint16_t)(256 + random() % 12);
        words.push_back(0);
        const std::wstring text = Wide(words);
        // Invalid texts are left out because TextDecode asserts on them; the test is about what
        // happens after validation.
        if (!TextValidateCoded(text.c_str()))
            continue;
        ++valid;
        Result result;
        TextDecode(text.c_str(), OnResult, reinterpret_cast<uintptr_t>(&result));
        WaitFor({ &result });
        results += result.calls;
        TextRecycleBuffers();
    }
    // Guards against a run in which nearly all texts are invalid and the loop proves nothing.
    EXPECT_GT(valid, 200u);
    EXPECT_EQ(results, valid);
    // Keys from 64-bit values that decipher any record into garbage.
    for (unsigned i = 0; i < 500; ++i) {
        TArray<wchar_t> coded;
        TextWriteValue(&coded, random() % 8);
        // The bit set here makes the key too large for a single word. Its first word then has
        // WORD_BIT_MORE, which tells a key behind the id from a parameter code.
        TextWriteValue(&coded, ((uint64_t)random() << 32 | random()) | 0x8000000000ull);
        coded.ArrayAdd(0);
        ASSERT_TRUE(TextValidateCoded(coded.Ptr()));
        Result result;
        TextDecode(coded.Ptr(), OnResult, reinterpret_cast<uintptr_t>(&result));
        WaitFor({ &result });
    }
    TextDecode(TextEncode(1), Nothing, 0);
}

} // namespace
