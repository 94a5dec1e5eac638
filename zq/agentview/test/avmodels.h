// The models of the agent view's tests: real model records made from model
// files that the tests write into a scratch archive, over the graphics
// core's recording back end, and the doubles of what the model library
// cannot give them (avmodeldouble.h).
#pragma once

#include "zq/agentview/test/avmodeldouble.h"

#include "engine/model/mdlmodel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace avtest {

// A sequence row: its id, length, and the file's model events it carries
// (the file holds three: kinds 1, 2 and 3 at 10, 20 and 30 hundred-
// thousandths of a second; first and last are indices into them, last
// excluded).
struct TestSequence {
    uint32_t id;
    float seconds;
    uint8_t firstEvent = 0;
    uint8_t lastEvent = 0;
};

// What a test model file holds: sequence rows in table order (ids
// ascending), attachment points by key, its bounding cylinder (every
// axis), its geometry's class flags and its data id.
struct TestModel {
    std::vector<TestSequence> sequences = std::vector<TestSequence>(1, TestSequence{ 1, 1 });
    std::vector<uint32_t> attachmentKeys;
    float radius = 20;
    float top = 40;
    float bottom = 0;
    uint32_t fileFlags = 0;
    uint32_t dataId = 0;
    // Sound files the model's data lists, {key, name}, keys ascending;
    // the names are among TEST_SOUND_NAMES.
    std::vector<std::pair<uint32_t, uint8_t>> soundFiles;
    // Bones past the skeleton's two: with two, the slot its grid hangs at
    // is one of them (a composite's skeleton file).
    unsigned extraBones = 0;
};
// The names a test model's sound files take.
constexpr const wchar_t * TEST_SOUND_NAMES[] = { L"a", L"b", L"c", L"d", L"e", L"f" };

// Writes the file under the id (the game's fixed files).
void ModelFileStoreAt (FileId id, const TestModel & file);
// Writes the file under an id of its own and gives the id or its name.
FileId ModelFileStoreId (const TestModel & file);
std::wstring ModelFileStore (const TestModel & file);
std::wstring ModelFileName (FileId id);
// A record of a new file.
HModel ModelFileCreate (const TestModel & file = {}, uint32_t flags = 0);
// The model library's own record behind a handle.
IModel * ModelRecordOf (HModel model);
// The live records.
unsigned ModelLiveCount ();

// The archive and the recording device of the test program, open from its
// start to its end; the program registers it once.
class ModelEnvironment : public testing::Environment {
public:
    void SetUp () override;
    void TearDown () override;
};

} // namespace avtest
