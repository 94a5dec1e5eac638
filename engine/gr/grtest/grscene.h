// For the graphics core's tests: a device on the recording back end and
// the textures, materials, geometry, models and lights a test makes, all
// let go when it ends.
#pragma once

#include "engine/gr/grdev.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtest/grtexdata.h"
#include "engine/gr/grtrans.h"

#include <gtest/gtest.h>

#include <vector>

class GrSceneTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    HGrTexture m_texture = nullptr;
    std::vector<HGrMaterial> m_materials;
    std::vector<HGrGeoset> m_geosets;
    std::vector<HGrModel> m_models;
    std::vector<HGrLight> m_lights;
    std::vector<HGrLightZone> m_zones;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        IGrTransformResetStacks();
        IGrLightReleaseAll();
        m_texture = GrTestTextureCreate();
    }
    void TearDown () override {
        EXPECT_TRUE(GrDeviceFlush(m_device));
        for (HGrModel m : m_models)
            HandleClose(m);
        for (HGrGeoset g : m_geosets)
            HandleClose(g);
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrLight l : m_lights)
            HandleClose(l);
        for (HGrLightZone z : m_zones)
            HandleClose(z);
        HandleClose(m_texture);
        IGrTransformResetStacks();
        HandleClose(m_device);
        EXPECT_EQ(GrRecordSizeErrors(), 0u);
        GrRecordReset();
    }
    // A material of one layer of the test texture.
    HGrMaterial MakeMaterial (unsigned sortOrder, uint32_t texFlags, uint32_t texOp, uint32_t materialFlags) {
        HGrMaterial m = GrMaterialCreate(1, &m_texture, &texOp, &texFlags, nullptr, nullptr, materialFlags, sortOrder);
        m_materials.push_back(m);
        return m;
    }
    HGrGeoset Keep (HGrGeoset g) {
        m_geosets.push_back(g);
        return g;
    }
};
