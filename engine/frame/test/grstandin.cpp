// The recording stand-in of the graphics core.
#include "engine/frame/test/grstandin.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace grstandin {

namespace {

std::map<std::string, int> & Counts () {
    static std::map<std::string, int> s_counts;
    return s_counts;
}

template <class T>
struct Object : HandleObject {
    T m_value;
    const char * m_kind;
    explicit Object(const char kind[])
        : m_kind(kind) { ++Counts()[kind]; }
    ~Object() override { --Counts()[m_kind]; }
};

struct ModelObject : Object<Model> {
    ModelObject()
        : Object<Model>("model") {}
    ~ModelObject() override {
        for (Submodel & s : m_value.submodels) {
            HandleClose(s.geoset);
            HandleClose(s.material);
        }
    }
};

struct DeviceObject : Object<Device> {
    DeviceObject()
        : Object<Device>("device") {}
    ~DeviceObject() override {
        if (m_value.cursor)
            HandleClose(m_value.cursor);
    }
};

struct MaterialObject : Object<Material> {
    MaterialObject()
        : Object<Material>("material") {}
    ~MaterialObject() override {
        for (HGrTexture t : m_value.textures)
            HandleClose(t);
    }
};

HGrDevice s_current;

void Log (const char name[], std::vector<double> args = {}) {
    Calls().push_back({ name, std::move(args) });
}

template <class O, class H>
O * Resolve (H handle, uint32_t key) {
    return dynamic_cast<O *>(HandleGet(handle, key));
}

DeviceObject * DeviceFrom (HGrDevice device) {
    DeviceObject * ptr = Resolve<DeviceObject>(device ? device : s_current, GR_KEY_DEVICE);
    ASSERT(ptr);
    return ptr;
}

ModelObject * ModelFrom (HGrModel model) {
    ModelObject * ptr = Resolve<ModelObject>(model, GR_KEY_MODEL);
    ASSERT(ptr);
    return ptr;
}

// Bits per pixel of the uncompressed formats the stand-in converts.
unsigned BitsPerPixel (uint32_t format) {
    static const unsigned s_bits[GR_FORMATS] = { 32, 32, 16, 16, 24, 16, 16, 32, 16, 8, 8, 8, 8, 8, 16, 4, 8, 8, 8, 8, 4, 8, 8 };
    ASSERT(format < GR_FORMATS);
    return s_bits[format];
}


bool IsCompressed (uint32_t format) {
    return format >= GR_FORMAT_DXT1 && format <= GR_FORMAT_DXTN;
}

// The transform stacks: the current matrix of each, and the inverse of the
// projection beside stack 0.
struct Stacks {
    GrMatrix current[GR_TRANSFORMS];
    GrMatrix mirror;
};

void Identity (GrMatrix * m) {
    std::memset(m, 0, sizeof(*m));
    m->m[0][0] = m->m[1][1] = m->m[2][2] = 1;
}

Stacks & S () {
    static Stacks s_stacks = [] {
        Stacks s;
        for (GrMatrix & m : s.current)
            Identity(&m);
        Identity(&s.mirror);
        return s;
    }();
    return s_stacks;
}

// a . b of affine matrices.
GrMatrix Multiply (const GrMatrix & a, const GrMatrix & b) {
    GrMatrix out = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = c == 3 ? a.m[r][3] : 0;
            for (int k = 0; k < 3; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    out.flags = a.flags | b.flags;
    return out;
}

MathVec3 Apply (const GrMatrix & m, const MathVec3 & p) {
    return { m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
        m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
        m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3] };
}

// The point that m maps onto p.
MathVec3 ApplyInverse (const GrMatrix & m, const MathVec3 & p) {
    float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    ASSERT(det != 0);
    float x = p.x - m.m[0][3], y = p.y - m.m[1][3], z = p.z - m.m[2][3];
    return { ((e * i - f * h) * x - (b * i - c * h) * y + (b * f - c * e) * z) / det,
        (-(d * i - f * g) * x + (a * i - c * g) * y - (a * f - c * d) * z) / det,
        ((d * h - e * g) * x - (a * h - b * g) * y + (a * e - b * d) * z) / det };
}

// The tangents of the half angles of a field of view of a type.
void Tangents (float fov, float aspect, uint32_t type, float * tanX, float * tanY) {
    float t = std::tan(fov / 2);
    switch (type) {
        case GR_PERSPECTIVE_DIAGONAL: {
            float a = aspect < 16.0f / 9.0f ? aspect : 16.0f / 9.0f;
            *tanY = t / std::sqrt(1 + a * a);
            *tanX = *tanY * aspect;
            break;
        }
        case GR_PERSPECTIVE_HORIZONTAL:
            *tanX = t;
            *tanY = t / aspect;
            break;
        case GR_PERSPECTIVE_VERTICAL:
            *tanY = t;
            *tanX = t * aspect;
            break;
        default:
            FATAL("No valid case for switch variable 'EGrPerspectiveType'");
    }
}

std::vector<SavedFile> s_saved;

} // namespace

std::vector<Call> & Calls () {
    static std::vector<Call> s_calls;
    return s_calls;
}

std::vector<std::string> Names (const std::string & prefix) {
    std::vector<std::string> names;
    for (const Call & c : Calls())
        if (c.name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(c.name);
    return names;
}

uint32_t & AdapterCaps () {
    static uint32_t s_caps = 0;
    return s_caps;
}

void ClearCalls () {
    Calls().clear();
}

HGrDevice CreateDevice () {
    s_current = HandleCreateAs<HGrDevice>(new DeviceObject, "HGrDevice", GR_KEY_DEVICE);
    return s_current;
}

Device * DeviceOf (HGrDevice device) {
    return &DeviceFrom(device)->m_value;
}

Texture * TextureOf (HGrTexture texture) {
    auto * ptr = Resolve<Object<Texture>>(texture, GR_KEY_TEXTURE);
    return ptr ? &ptr->m_value : nullptr;
}

Material * MaterialOf (HGrMaterial material) {
    auto * ptr = Resolve<MaterialObject>(material, GR_KEY_MATERIAL);
    return ptr ? &ptr->m_value : nullptr;
}

Geoset * GeosetOf (HGrGeoset geoset) {
    auto * ptr = Resolve<Object<Geoset>>(geoset, GR_KEY_GEOMETRY);
    return ptr ? &ptr->m_value : nullptr;
}

Model * ModelOf (HGrModel model) {
    auto * ptr = Resolve<ModelObject>(model, GR_KEY_MODEL);
    return ptr ? &ptr->m_value : nullptr;
}

Font * FontOf (HGrFont font) {
    auto * ptr = Resolve<Object<Font>>(font, GR_KEY_FONT);
    return ptr ? &ptr->m_value : nullptr;
}

std::vector<SavedFile> & SavedFiles () {
    return s_saved;
}

const GrMatrix & Transform (unsigned stack) {
    return S().current[stack];
}

int Alive (const std::string & kind) {
    return Counts()[kind];
}

void Reset () {
    if (s_current) {
        HandleClose(s_current);
        s_current = nullptr;
    }
    for (auto & [kind, count] : Counts())
        EXPECT_EQ(count, 0) << kind << " objects left open";
    Counts().clear();
    for (GrMatrix & m : S().current)
        Identity(&m);
    Identity(&S().mirror);
    s_saved.clear();
    ClearCalls();
}

} // namespace grstandin

using namespace grstandin;

// Devices.

bool GrDeviceValidate (HGrDevice device) {
    Log("GrDeviceValidate");
    return DeviceFrom(device)->m_value.validateResult;
}

void GrDeviceClear (HGrDevice device, uint32_t flags, const uint32_t * color) {
    DeviceFrom(device);
    Log("GrDeviceClear", { (double)flags, (double)*color });
}

void GrDeviceEndFrame (HGrDevice device) {
    DeviceFrom(device);
    Log("GrDeviceEndFrame");
}

void GrDeviceRenderModels (HGrDevice device, unsigned count, const HGrModel models[], uint32_t flags) {
    DeviceFrom(device);
    for (unsigned i = 0; i < count; ++i)
        ModelFrom(models[i]);
    Log("GrDeviceRenderModels", { (double)count, (double)flags });
}

void GrDeviceSetViewport (HGrDevice device, const MathRect & viewport) {
    Device & d = DeviceFrom(device)->m_value;
    ASSERT(viewport.x0 >= 0);
    ASSERT(viewport.y0 >= 0);
    ASSERT(viewport.x1 >= viewport.x0);
    ASSERT(viewport.y1 >= viewport.y0);
    ASSERT(viewport.x1 <= 1);
    ASSERT(viewport.y1 <= 1);
    d.viewport[0] = viewport.x0;
    d.viewport[1] = viewport.y0;
    d.viewport[2] = viewport.x1;
    d.viewport[3] = viewport.y1;
    Log("GrDeviceSetViewport", { viewport.x0, viewport.y0, viewport.x1, viewport.y1 });
}

bool GrDeviceCaptureScreen (HGrDevice device, uint32_t format, const GrDims & dims, void * bits) {
    DeviceFrom(device);
    ASSERT(bits);
    uint32_t flags = IsCompressed(format) ? (uint32_t)IMG_FMT_COMPRESSED : 0u;
    ASSERT(!(flags & IMG_FMT_COMPRESSED));
    ASSERT(format == GR_FORMAT_ARGB8888);
    uint32_t * pixels = static_cast<uint32_t *>(bits);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        pixels[i] = 0xFF000000 | i;
    Log("GrDeviceCaptureScreen", { (double)format, (double)dims.x, (double)dims.y });
    return true;
}

uint32_t GrDeviceGetModeMetric (HGrDevice device, unsigned mode, unsigned metric) {
    Device & d = DeviceFrom(device)->m_value;
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    return d.metrics[mode][metric];
}

void GrDeviceSetModeMetric (HGrDevice device, unsigned mode, unsigned metric, uint32_t value) {
    Device & d = DeviceFrom(device)->m_value;
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    d.metrics[mode][metric] = value;
    Log("GrDeviceSetModeMetric", { (double)mode, (double)metric, (double)value });
}

void GrDeviceSetMode (HGrDevice device, unsigned mode) {
    Device & d = DeviceFrom(device)->m_value;
    ASSERT(mode < GR_MODES);
    if (d.mode == mode)
        return;
    d.mode = mode;
    Log("GrDeviceSetMode", { (double)mode });
}

bool GrDeviceEnumAdapter (int interfaceId, unsigned adapter, unsigned nameChars, wchar_t name[], uint32_t * outWord, uint32_t * outCaps) {
    if (nameChars)
        name[0] = 0;
    *outWord = 0;
    *outCaps = grstandin::AdapterCaps();
    Log("GrDeviceEnumAdapter", { (double)interfaceId, (double)adapter });
    return false;
}

void GrDeviceSetCursor (HGrDevice device, HGrTexture cursor, const GrPoint & hotSpot) {
    Device & d = DeviceFrom(device)->m_value;
    if (cursor)
        ASSERT(TextureOf(cursor));
    HGrTexture held = cursor ? HandleDuplicateAs(cursor) : nullptr;
    if (d.cursor)
        HandleClose(d.cursor);
    d.cursor = held;
    d.hotSpot = hotSpot;
    Log("GrDeviceSetCursor", { cursor ? 1.0 : 0.0, (double)hotSpot.x, (double)hotSpot.y });
}

// Transforms.

void GrTransformIdentity (unsigned transform) {
    ASSERT(transform < GR_TRANSFORMS);
    Identity(&S().current[transform]);
    if (transform == GR_TRANSFORM_PROJECTION)
        Identity(&S().mirror);
    Log("GrTransformIdentity", { (double)transform });
}

void GrTransformTranslate (unsigned transform, const MathVec3 & p) {
    ASSERT(transform < GR_TRANSFORMS);
    GrMatrix t;
    Identity(&t);
    t.m[0][3] = p.x;
    t.m[1][3] = p.y;
    t.m[2][3] = p.z;
    S().current[transform] = Multiply(S().current[transform], t);
    Log("GrTransformTranslate", { (double)transform, p.x, p.y, p.z });
}

void GrTransformScaleTranslate (unsigned transform, const MathVec3 & scale, const MathVec3 & translation) {
    ASSERT(transform < GR_TRANSFORMS);
    GrMatrix t = {};
    t.m[0][0] = scale.x;
    t.m[1][1] = scale.y;
    t.m[2][2] = scale.z;
    t.m[0][3] = translation.x;
    t.m[1][3] = translation.y;
    t.m[2][3] = translation.z;
    t.flags = GR_MATRIX_SCALE;
    S().current[transform] = Multiply(S().current[transform], t);
    Log("GrTransformScaleTranslate", { (double)transform, scale.x, scale.y, scale.z, translation.x, translation.y, translation.z });
}

// The projection stays identity in the stand-in; its inverse beside it
// maps screen positions back into view space, which is all the frame
// system reads of it.
void GrTransformPerspective (unsigned transform, float fov, float distance, float aspect, EGrPerspectiveType type) {
    ASSERT(transform < GR_TRANSFORMS);
    float tanX, tanY;
    Tangents(fov, aspect, type, &tanX, &tanY);
    if (transform == GR_TRANSFORM_PROJECTION) {
        GrMatrix & mirror = S().mirror;
        std::memset(&mirror, 0, sizeof(mirror));
        mirror.m[0][0] = tanX * distance;
        mirror.m[1][1] = tanY * distance;
        mirror.m[2][2] = distance;
    }
    Log("GrTransformPerspective", { (double)transform, fov, distance, aspect, (double)type });
}

float GrTransformConvertFov (float fov, float aspect, EGrPerspectiveType fromType, EGrPerspectiveType toType) {
    if (fromType == toType)
        return fov;
    float tanX, tanY;
    Tangents(fov, aspect, fromType, &tanX, &tanY);
    switch (toType) {
        case GR_PERSPECTIVE_HORIZONTAL:
            return 2 * std::atan(tanX);
        case GR_PERSPECTIVE_VERTICAL:
            return 2 * std::atan(tanY);
        case GR_PERSPECTIVE_DIAGONAL: {
            float a = aspect < 16.0f / 9.0f ? aspect : 16.0f / 9.0f;
            return 2 * std::atan(tanY * std::sqrt(1 + a * a));
        }
        default:
            FATAL("No valid case for switch variable 'EGrPerspectiveType'");
    }
}

void GrTransformUnproject (MathVec3 * out, float x, float y, bool atFar) {
    float k = atFar ? 1.0f : 1.0f / 1024;
    MathVec3 v = Apply(S().mirror, { x * k, y * k, k });
    *out = ApplyInverse(S().current[GR_TRANSFORM_VIEW], v);
    Log("GrTransformUnproject", { x, y, atFar ? 1.0 : 0.0 });
}

// Textures and materials.

static HGrTexture NewTexture (const Texture & value, const char name[]) {
    auto * object = new Object<Texture>("texture");
    object->m_value = value;
    Log(name, { (double)value.format, (double)value.dims.x, (double)value.dims.y, (double)value.levels, (double)value.flags });
    return HandleCreateAs<HGrTexture>(object, "HGrTexture", GR_KEY_TEXTURE);
}

HGrTexture GrTextureCreate (const GrTextureCreateInfo & info) {
    ASSERT(info.bits);
    ASSERT(info.format < GR_FORMATS && info.format != GR_FORMAT_P8);
    ASSERT(info.levels >= 1);
    return NewTexture({ info.format, info.dims, info.levels, info.flags, {}, 0 }, "GrTextureCreate");
}

HGrTexture GrTextureCreateModifiable (uint32_t format, const GrDims & dims, uint32_t levels, uint32_t flags) {
    ASSERT(format < GR_FORMATS);
    ASSERT(!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS));
    return NewTexture({ format, dims, levels, flags | GR_TEXTURE_ENABLE_MODIFICATION, {}, 0 }, "GrTextureCreateModifiable");
}

HGrTexture GrTextureCreateFromFile (const wchar_t filename[], uint32_t flags) {
    ASSERT(filename);
    ASSERT(!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP));
    return NewTexture({ GR_FORMATS, { 4, 4 }, 1, flags, filename, 0 }, "GrTextureCreateFromFile");
}

HGrTexture GrTextureCreateSolidEx (const uint32_t * color, uint32_t textureFlags) {
    return NewTexture({ GR_FORMAT_DXT1, { 4, 4 }, 3, textureFlags, {}, *color }, "GrTextureCreateSolidEx");
}

void GrTextureBlt (HGrTexture dest, const GrPoint & destPoint, HGrTexture source, const uint32_t sourceRect[4], unsigned sourceLevel, uint32_t bltFlags) {
    Texture * d = TextureOf(dest);
    ASSERT(d);
    ASSERT(TextureOf(source));
    ASSERT(d->flags & GR_TEXTURE_ENABLE_MODIFICATION);
    Log("GrTextureBlt", { (double)destPoint.x, (double)destPoint.y, (double)sourceRect[0], (double)sourceRect[1], (double)sourceRect[2], (double)sourceRect[3], (double)sourceLevel, (double)bltFlags });
}

void GrTextureCopy (HGrTexture dest, const GrPoint & destPoint, HGrTexture source, uint32_t bltFlags) {
    Texture * d = TextureOf(dest);
    ASSERT(d);
    ASSERT(TextureOf(source));
    ASSERT(d->flags & GR_TEXTURE_ENABLE_MODIFICATION);
    Log("GrTextureCopy", { (double)destPoint.x, (double)destPoint.y, (double)bltFlags });
}

HGrTexture GrTextureDuplicate (HGrTexture texture) {
    ASSERT(TextureOf(texture));
    Log("GrTextureDuplicate");
    return HandleDuplicateAs(texture);
}

HGrMaterial GrMaterialCreate (unsigned layerCount, const HGrTexture textures[], const uint32_t texOp[], const uint32_t texFlags[], const int32_t[], const int32_t[], uint32_t materialFlags, unsigned sortOrder) {
    ASSERT(layerCount >= 1);
    ASSERT(textures);
    ASSERT(texOp);
    auto * object = new MaterialObject;
    for (unsigned i = 0; i < layerCount; ++i) {
        ASSERT(TextureOf(textures[i]));
        object->m_value.textures.push_back(HandleDuplicateAs(textures[i]));
        object->m_value.ops.push_back(texOp[i]);
        object->m_value.texFlags.push_back(texFlags ? texFlags[i] : 0);
    }
    object->m_value.flags = materialFlags;
    object->m_value.sortOrder = sortOrder;
    Log("GrMaterialCreate", { (double)layerCount, (double)materialFlags, (double)sortOrder });
    return HandleCreateAs<HGrMaterial>(object, "HGrMaterial", GR_KEY_MATERIAL);
}

HGrMaterial GrMaterialCreateSolidEx (const uint32_t * color, uint32_t materialFlags, uint32_t textureFlags) {
    auto * object = new MaterialObject;
    object->m_value.flags = materialFlags;
    object->m_value.sortOrder = 0;
    object->m_value.ops.push_back((*color >> 24) == 255 ? 0 : 7);
    object->m_value.texFlags.push_back(textureFlags);
    object->m_value.color = *color;
    Log("GrMaterialCreateSolidEx", { (double)*color, (double)materialFlags, (double)textureFlags });
    return HandleCreateAs<HGrMaterial>(object, "HGrMaterial", GR_KEY_MATERIAL);
}

// Geometry and models.

HGrGeoset GrGeosetCreate (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], uint32_t flags) {
    ASSERT(vertices);
    ASSERT(indices);
    // The stand-in knows the one layout of the frame models: a position
    // and one pair of texture coordinates.
    ASSERT(vertexFvf == (GR_FVF_POSITION | GR_FVF_TEXCOORD0));
    auto * object = new Object<Geoset>("geoset");
    const uint8_t * bytes = static_cast<const uint8_t *>(vertices);
    object->m_value.fvf = vertexFvf;
    object->m_value.vertices.assign(bytes, bytes + vertexCount * 20);
    object->m_value.indices.assign(indices, indices + indexCount);
    object->m_value.flags = flags;
    Log("GrGeosetCreate", { (double)vertexCount, (double)vertexFvf, (double)indexCount, (double)flags });
    return HandleCreateAs<HGrGeoset>(object, "HGrGeoset", GR_KEY_GEOMETRY);
}

HGrModel GrModelCreate (unsigned count, const HGrGeoset geosets[], const HGrMaterial materials[], const uint8_t shown[], const uint32_t colors[]) {
    ASSERT(geosets);
    ASSERT(materials);
    for (unsigned i = 0; i < count; ++i) {
        bool result = GeosetOf(geosets[i]) && MaterialOf(materials[i]);
        ASSERT(result);
    }
    auto * object = new ModelObject;
    for (unsigned i = 0; i < count; ++i)
        object->m_value.submodels.push_back({ HandleDuplicateAs(geosets[i]), HandleDuplicateAs(materials[i]), colors ? colors[i] : 0xFFFFFFFF, shown ? shown[i] != 0 : true });
    Log("GrModelCreate", { (double)count });
    return HandleCreateAs<HGrModel>(object, "HGrModel", GR_KEY_MODEL);
}

void GrModelSetMaterial (HGrModel model, unsigned submodel, HGrMaterial material) {
    Model & m = ModelFrom(model)->m_value;
    ASSERT(submodel < m.submodels.size());
    Material * materialPtr = MaterialOf(material);
    ASSERT(materialPtr);
    HGrMaterial held = HandleDuplicateAs(material);
    HandleClose(m.submodels[submodel].material);
    m.submodels[submodel].material = held;
    Log("GrModelSetMaterial", { (double)submodel });
}

void GrModelSetAlpha (HGrModel model, uint8_t alpha) {
    for (Submodel & s : ModelFrom(model)->m_value.submodels)
        s.color = (s.color & 0x00FFFFFF) | ((uint32_t)alpha << 24);
    Log("GrModelSetAlpha", { (double)alpha });
}

void GrModelSetVisible (HGrModel model, bool shown) {
    for (Submodel & s : ModelFrom(model)->m_value.submodels)
        s.shown = shown;
    Log("GrModelSetVisible", { shown ? 1.0 : 0.0 });
}

void GrModelSetDebugId (HGrModel model, uint32_t debugId) {
    ModelFrom(model)->m_value.debugId = debugId;
    Log("GrModelSetDebugId", { (double)debugId });
}

void GrModelSetLayer (HGrModel model, uint32_t layer) {
    ASSERT(layer <= 8);
    ModelFrom(model)->m_value.layer = layer;
    Log("GrModelSetLayer", { (double)layer });
}

void GrModelSetTransform (HGrModel model, unsigned slot) {
    ModelObject * ptr = Resolve<ModelObject>(model, GR_KEY_MODEL);
    ASSERT(ptr);
    ASSERT(slot < arrsize(ptr->m_value.slot));
    ptr->m_value.slot[slot] = S().current[GR_TRANSFORM_WORLD];
    ptr->m_value.slotSet = true;
    Log("GrModelSetTransform", { (double)slot });
}

void GrModelBindTransform (HGrModel model) {
    ++ModelFrom(model)->m_value.bindings;
    Log("GrModelBindTransform");
}

void GrModelBindTransforms (unsigned count, const HGrModel models[]) {
    for (unsigned i = 0; i < count; ++i)
        ++ModelFrom(models[i])->m_value.bindings;
    Log("GrModelBindTransforms", { (double)count });
}

void IGrModelCache (unsigned count, const HGrModel models[]) {
    for (unsigned i = 0; i < count; ++i)
        ++ModelFrom(models[i])->m_value.m_cachedCount;
    Log("IGrModelCache", { (double)count });
}

void IGrModelUncache (unsigned count, const HGrModel models[]) {
    for (unsigned i = 0; i < count; ++i) {
        ModelFrom(models[i])->m_value.Uncache();
    }
    Log("IGrModelUncache", { (double)count });
}

// Images.

void ** GrImageAlloc (uint32_t format, const GrDims & dims, uint32_t levels, uint32_t ** palette) {
    ASSERT(format < GR_FORMATS);
    if (!levels) {
        levels = 1;
        for (uint32_t x = dims.x, y = dims.y; x > 1 || y > 1; x = x > 1 ? x / 2 : 1, y = y > 1 ? y / 2 : 1)
            ++levels;
    }
    unsigned total = levels * sizeof(void *);
    std::vector<unsigned> offsets;
    for (unsigned l = 0; l < levels; ++l) {
        uint32_t x = dims.x >> l ? dims.x >> l : 1;
        uint32_t y = dims.y >> l ? dims.y >> l : 1;
        offsets.push_back(total);
        total += (x * y * BitsPerPixel(format) + 7) / 8;
    }
    uint8_t * block = static_cast<uint8_t *>(ALLOCZERO(total));
    void ** image = reinterpret_cast<void **>(block);
    for (unsigned l = 0; l < levels; ++l)
        image[l] = block + offsets[l];
    if (palette)
        *palette = nullptr;
    ++Counts()["image"];
    Log("GrImageAlloc", { (double)format, (double)dims.x, (double)dims.y, (double)levels });
    return image;
}

void GrImageFree (void ** image) {
    if (!image)
        return;
    --Counts()["image"];
    FREE(image);
    Log("GrImageFree");
}

void GrImageBlt (void * const dest[], const uint32_t *, uint32_t destFormat, const void * const source[], const uint32_t *, uint32_t sourceFormat, const GrDims & dims, uint32_t levels, uint32_t flags) {
    // The stand-in converts the one pair the frame system asks for.
    ASSERT(sourceFormat == GR_FORMAT_ARGB8888 && destFormat == GR_FORMAT_RGB888);
    ASSERT(levels == 1);
    const uint8_t * from = static_cast<const uint8_t *>(source[0]);
    uint8_t * to = static_cast<uint8_t *>(dest[0]);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        MemCopy(to + 3 * i, from + 4 * i, 3);
    Log("GrImageBlt", { (double)destFormat, (double)sourceFormat, (double)dims.x, (double)dims.y, (double)levels, (double)flags });
}

bool GrImageSaveFile (const wchar_t filename[], void * const * image, const void *, uint32_t format, const GrDims & dims, unsigned levels) {
    const uint8_t * bytes = static_cast<const uint8_t *>(image[0]);
    s_saved.push_back({ filename, format, dims, std::vector<uint8_t>(bytes, bytes + dims.x * dims.y * BitsPerPixel(format) / 8) });
    Log("GrImageSaveFile", { (double)format, (double)dims.x, (double)dims.y, (double)levels });
    return true;
}

// Fonts.

static Font * FontFrom (HGrFont font) {
    Font * fontPtr = FontOf(font);
    ASSERT(fontPtr);
    return fontPtr;
}

HGrFont GrFontCreate (unsigned allLevels, const GrDims & face) {
    auto * object = new Object<Font>("font");
    object->m_value.face = face;
    Log("GrFontCreate", { (double)allLevels, (double)face.x, (double)face.y });
    return HandleCreateAs<HGrFont>(object, "HGrFont", GR_KEY_FONT);
}

HGrFont GrFontCreateDefault () {
    auto * object = new Object<Font>("font");
    object->m_value.face = { 7, 14 };
    Log("GrFontCreateDefault");
    return HandleCreateAs<HGrFont>(object, "HGrFont", GR_KEY_FONT);
}

void GrFontAddRange (HGrFont font, unsigned first, unsigned termChar, const wchar_t filename[]) {
    FontFrom(font)->ranges.push_back(filename ? filename : L"");
    Log("GrFontAddRange", { (double)first, (double)termChar });
}

void GrFontGetMetrics (GrDims * out, HGrFont font) {
    Font * fontPtr = FontOf(font);
    if (!fontPtr) {
        *out = { 0, 0 };
        ASSERT(fontPtr);
    }
    *out = fontPtr->face;
}

void GrFontMeasure (HGrFont font, const wchar_t text[], unsigned count, float maxWidth, float height, uint32_t flags, unsigned * chars, float * width) {
    FontFrom(font);
    ASSERT(text);
    ASSERT(height > 0);
    ASSERT(chars || width);
    float glyph = height / 2;
    unsigned fit = 0;
    while (fit < count && (float)(fit + 1) * glyph <= maxWidth)
        ++fit;
    if (chars)
        *chars = fit;
    if (width)
        *width = (float)fit * glyph;
    Log("GrFontMeasure", { (double)count, maxWidth, height, (double)flags });
}

HGrModel GrFontBuildModel (HGrFont font, const wchar_t text[], unsigned count, float height, const MathVec3 & origin, const MathRect &, uint32_t color, uint32_t flags) {
    FontFrom(font);
    ASSERT(text);
    ASSERT(height > 0);
    auto * object = new ModelObject;
    object->m_value.text.assign(text, count);
    object->m_value.layer = 6;
    Log("GrFontBuildModel", { (double)count, height, origin.x, origin.y, origin.z, (double)color, (double)flags });
    return HandleCreateAs<HGrModel>(object, "HGrModel", GR_KEY_MODEL);
}
