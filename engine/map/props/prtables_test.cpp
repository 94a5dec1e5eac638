/*
 * Fills the props' colour and callback tables to their bounds and checks what one more entry does.
 * OneProp writes a chunk by hand, PropsDataImport turns it into props, and the setters then act on
 * prop 0. The checks depend on their order: later ones rely on the entries earlier calls left, and
 * one log capture serves both tables.
 */
#include "engine/map/props/prlocal.h"

#include "engine/map/map.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace IProps;

namespace {

const MapParams PARAMS = { { -12288, -12288, 12288, 12288 }, 0, {} };

// The argument's type sets how many bytes are appended, hence the casts at the calls: (uint16_t)1
// adds two bytes, a plain 1 an int's worth.
template <class T>
void Put (std::vector<uint8_t> * out, const T & value) {
    const uint8_t * b = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), b, b + sizeof(T));
}

void Record (std::vector<uint8_t> * out, uint8_t tag, const std::vector<uint8_t> & body) {
    Put(out, tag);
    Put(out, (uint32_t)body.size());
    out->insert(out->end(), body.begin(), body.end());
}

// A bloated props chunk of one prop of model 0 at the origin.
std::vector<uint8_t> OneProp () {
    std::vector<uint8_t> props;
    Put(&props, (uint16_t)1);
    Put(&props, (uint16_t)0);
    // Eleven floats make 44 bytes; with the two 16-bit values before and the two single bytes
    // after, the body is 50.
    for (float v : { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f })
        Put(&props, v);
    Put(&props, (uint8_t)0);
    Put(&props, (uint8_t)0);
    std::vector<uint8_t> out;
    Put(&out, PROPS_SIGNATURE);
    Put(&out, PROPS_VERSION);
    Record(&out, 0, props);
    for (uint8_t tag : { 1, 2, 3 })
        Record(&out, tag, { 0, 0, 0, 0 });
    Record(&out, 4, { 0, 0 });
    Record(&out, 255, {});
    return out;
}

} // namespace

TEST(Props, TheColourAndCallbackTablesStopAtTheirBound) {
    const std::vector<uint8_t> chunk = OneProp();
    Props * props = PropsDataImport(PARAMS, (unsigned)chunk.size(), chunk.data(), L"a.mdl\0", false);
    ASSERT_TRUE(props);
    // Every adjustment the game names is kept until the table is full; the
    // next new one is refused with a log line and the prop keeps the last.
    float values[5] = {};
    // Starts at 1 because one entry exists already: PROPS_COLORS_MAX - 1 new values fill the table
    // exactly, and value i lands at index i, as the lookup of 7 below expects.
    for (unsigned i = 1; i < PROPS_COLORS_MAX; ++i) {
        values[0] = (float)i;
        PropsSetColor(props, 0, values);
    }
    ASSERT_EQ(props->colors.Count(), PROPS_COLORS_MAX);
    EXPECT_EQ(props->propArray[0]->colorIndex, PROPS_COLORS_MAX - 1);
    CLogCapture log;
    values[0] = -1;
    PropsSetColor(props, 0, values);
    EXPECT_EQ(props->colors.Count(), PROPS_COLORS_MAX);
    EXPECT_EQ(props->propArray[0]->colorIndex, PROPS_COLORS_MAX - 1);
    EXPECT_TRUE(log.Contains("colour adjustments in use"));
    // One already in the table is still found.
    values[0] = 7;
    PropsSetColor(props, 0, values);
    EXPECT_EQ(props->propArray[0]->colorIndex, 7u);

    auto callback = [] (HGrTexture, uint32_t, uint32_t) {};
    for (uint32_t user = 1; user < PROPS_CALLBACKS_MAX; ++user)
        PropsSetTextureCallback(props, 0, user, callback);
    ASSERT_EQ(props->callbacks.Count(), PROPS_CALLBACKS_MAX);
    // The loop never passed this user value, so even with the same callback it needs a new entry.
    PropsSetTextureCallback(props, 0, 0xFFFFFFFF, callback);
    EXPECT_EQ(props->callbacks.Count(), PROPS_CALLBACKS_MAX);
    EXPECT_EQ(props->propArray[0]->callbackIndex, PROPS_CALLBACKS_MAX - 1);
    EXPECT_TRUE(log.Contains("texture callbacks in use"));
    PropsSetTextureCallback(props, 0, 0, callback);
    EXPECT_EQ(props->propArray[0]->callbackIndex, 0u);
    PropsDestroy(props);
}
