// The image layer: pixel formats, image level memory, DXT block coding,
// conversions and blends between formats, inverse palettes, mip levels,
// rectangle blits, flips, scaling, and the readers and writers of texture
// and image files.
//
// An image travels as its level-pointer table (level 0 first), an optional
// 256-entry ARGB 8888 palette, its format, the dims of level 0 and its
// level count. ARGB 8888 is the hub of every conversion. Registries
// (blitters, mip filters, flip kernels) are filled by static objects while
// the program starts and only read afterwards; everything else keeps no
// state, so calls on separate images may run on any threads at once.
//
// Preconditions are assertions: the callers pass valid formats, dims and
// level memory. Nothing here reports an error to its caller; searches that
// find nothing answer null or GR_FORMATS.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/hash.h"

#include <cstddef>
#include <cstdint>

struct Coord2u {
    uint32_t x;
    uint32_t y;
};

//============================================================================
// Pixel formats
//============================================================================

// Packed pixels are little-endian words with their channels from bit 0 up
// in the order blue, green, red, alpha; luminance formats keep the grey in
// the red field. Block formats store 4 x 4 texels per 8 or 16 bytes.
enum : uint32_t {
    GR_FORMAT_ARGB8888 = 0,
    GR_FORMAT_XRGB8888 = 1,
    GR_FORMAT_ARGB4444 = 2,
    GR_FORMAT_ARGB1555 = 3,
    GR_FORMAT_RGB888 = 4,
    GR_FORMAT_RGB565 = 5,
    GR_FORMAT_RGB555 = 6,
    GR_FORMAT_R32F = 7,
    GR_FORMAT_AL88 = 8,
    GR_FORMAT_AL44 = 9,
    GR_FORMAT_AL8 = 10,
    GR_FORMAT_L8 = 11,
    GR_FORMAT_A8 = 12,
    GR_FORMAT_P8 = 13,
    GR_FORMAT_VU88 = 14,
    GR_FORMAT_DXT1 = 15,
    GR_FORMAT_DXT2 = 16,
    GR_FORMAT_DXT3 = 17,
    GR_FORMAT_DXT4 = 18,
    GR_FORMAT_DXT5 = 19,
    GR_FORMAT_DXTA = 20,
    GR_FORMAT_DXTL = 21,
    GR_FORMAT_DXTN = 22,
    // The number of formats; also the answer of a search that finds none.
    GR_FORMATS = 23,
};

// Classification flags (ImgFmtClassify).
enum : uint32_t {
    IMG_FMT_COMPRESSED = 0x001,
    IMG_FMT_PACKED_COLOR = 0x002,
    IMG_FMT_PACKED_LUMINANCE = 0x004,
    IMG_FMT_PALETTED = 0x008,
    IMG_FMT_COLOR = 0x010,
    IMG_FMT_ALPHA = 0x020,
    IMG_FMT_ALPHA_1BIT = 0x040,
    IMG_FMT_ALPHA_FULL = 0x080,
    IMG_FMT_LUMINANCE = 0x100,
    IMG_FMT_NORMAL_MAP = 0x200,
    IMG_FMT_SIGNED = 0x400,
};

constexpr uint32_t DXT_BLOCK_CX = 4;
constexpr uint32_t DXT_BLOCK_CY = 4;

// {blue, green, red, alpha} bit masks of a packed format.
struct ImgChannelMasks {
    uint32_t blue;
    uint32_t green;
    uint32_t red;
    uint32_t alpha;
};

// Every function taking a format asserts format < GR_FORMATS.
uint32_t ImgFmtClassify (uint32_t format);
uint32_t ImgFmtGetBitCount (uint32_t format);
uint32_t ImgFmtGetAlphaBits (uint32_t format);
// {4, 4} for block formats, else {1, 1}.
Coord2u ImgFmtGetBlockDims (uint32_t format);
const wchar_t * ImgFmtGetName (uint32_t format);
// P 8, the block formats and R 32F give four zero masks.
ImgChannelMasks ImgFmtGetMasks (uint32_t format);
// The lowest packed format (luminance or colour) with exactly these masks,
// or GR_FORMATS.
uint32_t ImgFmtFromMasks (const ImgChannelMasks & masks, bool luminance);
// One pixel value converted between two packed formats.
uint32_t ImgFmtConvertPixel (uint32_t destFormat, uint32_t sourceFormat, uint32_t value);

// Levels of a full mip chain for dims (non-zero): a power of two counts
// log2 + 1; other sizes count as the nearest power of two, rounding up from
// 1.5 times the lower one.
uint32_t ImgCalcLevelCount (const Coord2u & dims);
// Bytes of one level: its dims (level 0 halved, at least 1) rounded up to
// whole blocks, times bitCount / 8. Asserts that the level fits in 2 GiB.
uint32_t ImgCalcLevelSize (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t level);
uint32_t ImgCalcFormatLevelSize (uint32_t format, const Coord2u & dims, uint32_t level);

//============================================================================
// Image level memory
//============================================================================

// An image block is one allocation: levelSlots level pointers (slots past
// the level count null), then the palette when one was asked for (1024
// bytes), then the levels, smallest first, each at a 4-byte aligned offset.
// levelSlots = max(levels + 5, 12). Free it with MemFree.
// A cube block is six face pointers followed by six face blocks without
// palette, each laid out as above with offsets from its own start.

// levels 0 = a full chain, else at most a full chain. palette (optional)
// receives the palette's place for a paletted format, else null.
[[nodiscard]] void ** ImgMemAlloc (uint32_t format, const Coord2u & dims, uint32_t levels, uint32_t ** palette);
[[nodiscard]] void ** ImgMemAllocBlock (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint32_t ** palette);
[[nodiscard]] void ** ImgMemAllocCube (uint32_t format, const Coord2u & dims, uint32_t levels);
[[nodiscard]] void ** ImgMemAllocCubeBlock (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels);

// The layout arithmetic shared by allocation, resizing and the checks, in
// 64 bits so that no size wraps.
struct ImgMemLayout {
    uint64_t tableBytes;
    uint64_t paletteBytes;
    uint64_t dataBytes;
};
ImgMemLayout ImgMemCalcLayout (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint32_t levelSlots, bool withPalette);
// Writes slots levels - 1 down to 0 from firstOffset on and zeroes the
// slots from levels to levelSlots - 1.
void ImgMemSetLevelPointers (void ** block, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels, uint32_t levelSlots, uint32_t firstOffset);

// Changes the number of levels at the large end: dims are the new level-0
// dims (the old ones doubled per added level, or halved per dropped one).
// Kept levels keep their pixels; added top levels are the caller's to
// fill. Resizes in place when it can, else moves to a new block.
[[nodiscard]] void ** ImgMemResizeLevels (void ** block, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels);
[[nodiscard]] void ** ImgMemSetLevelCount (void ** block, uint32_t format, const Coord2u & dims, uint32_t levels);

struct ImgMemImage {
    void ** bits;
    uint32_t format;
    Coord2u dims;
    uint32_t levels;
    uint32_t * palette;
};
// Whether a block has exactly the layout ImgMemAlloc gives it. Never
// asserts on the block's contents: a foreign block answers false.
bool ImgMemIsImageBlock (const ImgMemImage & image);
bool ImgMemIsCubeBlock (void ** block, uint32_t format, const Coord2u & dims, uint32_t levels);
bool ImgMemIsCubeBlockBits (void ** block, uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels);

//============================================================================
// Precision and alpha tables
//============================================================================

// Channel width conversions: sub-table first entry + input value.
extern const uint32_t g_imgPrecTable[1104];
enum : uint32_t {
    IMG_PREC_UP_5_4 = 0,
    IMG_PREC_UP_6_4 = 16,
    IMG_PREC_UP_8_4 = 32,
    IMG_PREC_DN_4_5 = 48,
    IMG_PREC_UP_6_5 = 80,
    IMG_PREC_UP_8_5 = 112,
    IMG_PREC_DN_4_6 = 144,
    IMG_PREC_DN_5_6 = 208,
    IMG_PREC_UP_8_6 = 272,
    IMG_PREC_DN_4_8 = 336,
    IMG_PREC_DN_5_8 = 592,
    IMG_PREC_DN_6_8 = 848,
};
// Compares every entry with its formula; a mismatch is an assertion. Runs
// once while the program starts.
void ImgPrecCheck ();

// [a][v] = v scaled by a / 15, the rows above 7 the complements of those
// below, so [a][v] + [15 - a][v] == v.
extern const uint32_t g_alphaBlendTable[16][256];
// a * 0x11000000: a 4-bit alpha in the alpha byte of an ARGB 8888 pixel.
extern const uint32_t g_alphaExpandTable[16];
void ImgAlphaCheck ();

//============================================================================
// DXT block coding
//============================================================================

// alphaEnc: 0 none, 1 one-bit (DXT1), 2 explicit 4-bit half, 3 interpolated
// half. colorMode: 0 plain, 1 premultiplied, 2 luminance split (DXTL), 3 no
// colour half (DXTA).
enum : uint32_t {
    IMG_DXT_ALPHA_NONE = 0,
    IMG_DXT_ALPHA_1BIT = 1,
    IMG_DXT_ALPHA_EXPLICIT = 2,
    IMG_DXT_ALPHA_INTERP = 3,
};
enum : uint32_t {
    IMG_DXT_COLOR_PLAIN = 0,
    IMG_DXT_COLOR_PREMULTIPLIED = 1,
    IMG_DXT_COLOR_LUMINANCE = 2,
    IMG_DXT_COLOR_NONE = 3,
};

// Encodes 16 ARGB 8888 texels (raster order; used as scratch) into the
// alpha half (alphaEnc 2 or 3) and the colour half (unless colorMode 3) as
// consecutive words; *resultCount receives 2 or 4.
void ImgDxtEncodeBlock (uint32_t words[4], uint32_t * resultCount, uint32_t texels[16], uint32_t alphaEnc, uint32_t colorMode);
// Decodes one block into 16 texels.
void ImgDxtDecodeBlock (uint32_t texels[16], const void * block, uint32_t alphaEnc, uint32_t colorMode);

// The colour half of the texels with alpha >= threshold (0 or 128); the
// others take index 3 of a three-colour block.
void ImgDxtEncodeColor (uint16_t colors[2], uint32_t * indices, const uint32_t texels[16], uint32_t threshold);
// The four palette entries of a colour half (alpha of entry 3 is 0 in the
// three-colour form, the others 255).
void ImgDxtColorPalette (uint32_t palette[4], uint16_t color0, uint16_t color1);
void ImgDxtEncodeExplicitAlpha (uint32_t half[2], const uint32_t texels[16]);
// These replace only the alpha bytes of the texels.
void ImgDxtDecodeExplicitAlpha (uint32_t texels[16], const void * half);
uint32_t ImgDxtEncodeInterpAlpha (uint32_t half[2], const uint32_t texels[16]);
void ImgDxtDecodeInterpAlpha (uint32_t texels[16], const void * half);
// The interpolated-alpha pair, for the other image code.
uint32_t ImgDxtEncodeAlphaBlock (uint32_t half[2], const uint32_t texels[16]);
void ImgDxtDecodeAlphaBlock (uint32_t texels[16], const void * half);
// {alpha, alpha, 0, 0, 0, 0, 0, 0}; asserts alpha <= 0xff.
void ImgDxtSolidAlphaBlock (uint8_t half[8], uint32_t alpha);
// The colour half that best shows one RGB colour (low 24 bits); the
// three-colour midpoint form only when threeColor is set.
void ImgDxtSolidColorBlock (uint8_t half[8], uint32_t color, bool threeColor);

//============================================================================
// Inverse palettes
//============================================================================

constexpr uint32_t IMG_PAL_INVERSE_BYTES = 65537;
// Byte k < 65536: the palette index nearest to the 5:6:5 colour k; byte
// 65536: the first entry of smallest alpha. Free it with ImgPalFreeInverse.
[[nodiscard]] uint8_t * ImgPalBuildInverse (const uint32_t palette[256]);
void ImgPalFreeInverse (uint8_t * inverse);
// Whether some entry's alpha is not 0xFF.
bool ImgPalHasAlpha (const uint32_t palette[256]);

//============================================================================
// Blits
//============================================================================

enum : uint32_t {
    GR_BLT_ALPHA_BLEND = 0x1,
    GR_BLT_PRESERVE_DEST_ALPHA = 0x2,
    GR_BLT_PRESERVE_DEST_RGB = 0x4,
};
constexpr uint32_t MAX_LEVEL_COUNT = 13;

// One registered conversion of a region from sourceFormat to destFormat
// under exactly bltFlags. Instances are static objects that add themselves
// to the registry as the program starts.
class ImgBlitter {
public:
    uint32_t destFormat;
    uint32_t sourceFormat;
    uint32_t bltFlags;
    // The registry's key: the three fields side by side, so one key names
    // one triple.
    uint32_t m_key;
    THashLink<ImgBlitter> m_link;

    ImgBlitter(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags);
    virtual ~ImgBlitter();
    ImgBlitter(const ImgBlitter &) = delete;
    ImgBlitter & operator= (const ImgBlitter &) = delete;

    // dest and source address the top-left pixel or 4 x 4 block of the
    // regions; pitches are bytes between rows of pixels, or of blocks for
    // block formats; dims is the region in pixels. destInverse is the
    // destination palette's inverse table when the destination is P 8.
    virtual void Blt (uint8_t * dest, const uint32_t * destPalette, const uint8_t * destInverse, uint32_t destPitch, const uint8_t * source, const uint32_t * sourcePalette, uint32_t sourcePitch, const Coord2u * dims) const = 0;

    uint32_t GetKey () const { return m_key; }
};

// The registered blitter of exactly this triple, or null.
const ImgBlitter * ImgBlitterFind (uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags);
// One direct pass, or two through ARGB 8888 (the flags going to the
// second); asserts that the route exists.
void ImgBltChoosePasses (uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool samePalette, const ImgBlitter ** passOne, const ImgBlitter ** passTwo);
// Packed pitch of every level (whole blocks, at least one).
void ImgBltCalcPitches (uint32_t format, uint32_t width, uint32_t levels, uint32_t pitches[]);

// Converts levels (< MAX_LEVEL_COUNT) whole levels; pitch arrays may be
// null (packed). *passCount (optional) receives 1 or 2.
void ImgBlt (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const uint32_t destPitch[], const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const uint32_t sourcePitch[], const Coord2u & dims, uint32_t levels, uint32_t bltFlags, uint32_t * passCount);

struct ImgRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};
// Blits sourceRect (clipped to the source and to the destination) to
// destPos in every level; both images are powers of two and the rectangle
// lies on whole blocks of both formats. Partial blocks of the smaller
// levels, and levels that no longer map block for block, are rebuilt from
// the destination's own finer level with its mip filter.
void ImgBltRect (void * const destBits[], const uint32_t * destPalette, uint32_t destFormat, const Coord2u & destPos, const Coord2u & destDims, const uint32_t destPitch[], const void * const sourceBits[], const uint32_t * sourcePalette, uint32_t sourceFormat, const ImgRect & sourceRect, const Coord2u & sourceDims, const uint32_t sourcePitch[], uint32_t levels, uint32_t bltFlags, uint32_t * passCount);
// Rebuilds rect (in blocks of level, which is not 0) from level - 1.
void ImgBltRegenerateRect (void * const destBits[], uint32_t destFormat, const Coord2u & destDims, const uint32_t destPitch[], const Coord2u & destBlockDims, uint32_t bytesPerBlock, const ImgRect & rect, uint32_t level);

//============================================================================
// Mip levels
//============================================================================

// Fills levels levelsProvided .. levelsRequested - 1, each from the one
// before, with the format's filter. pitches may be null (0 = packed).
// Paletted formats, R 32F, VU 88 and DXTN have no filter.
void ImgMipGenerate (void * const levels[], uint32_t format, const Coord2u * dims, const uint32_t * pitches, uint32_t levelsProvided, uint32_t levelsRequested);
// The ARGB 8888 pair and box rules: rounded means when the alphas agree,
// else colour weighted by alpha and the truncated mean alpha.
uint32_t ImgMipAverage2 (uint32_t p, uint32_t q);
uint32_t ImgMipAverage4 (uint32_t p, uint32_t q, uint32_t r, uint32_t s);
// Each colour channel min(255, c * 255 / A) for A > 0.
uint32_t ImgUnpremultiply (uint32_t texel);

//============================================================================
// Colour adjustment, alpha sampling and unpacking, JPEG files
//============================================================================

// An affine colour map: rows blue, green, red; row r gives channel r =
// m[r][0] x blue + m[r][1] x green + m[r][2] x red + m[r][3] on the 0-255
// scale.
struct ImgColorMatrix {
    float m[3][4];
};

void ImgColorMatrixIdentity (ImgColorMatrix * matrix);
// matrix := a . matrix: the result applies the old matrix, then a.
void ImgColorMatrixConcat (const ImgColorMatrix & a, ImgColorMatrix * matrix);
// The builders concatenate their map onto matrix. Contrast k scales about
// 128; brightness b adds 256 x b (0 and 1 change nothing).
void ImgColorMatrixBrightnessContrast (float brightness, float contrast, ImgColorMatrix * matrix);
void ImgColorMatrixChannelBrightness (float blueBrightness, float greenBrightness, float redBrightness, float contrast, ImgColorMatrix * matrix);
void ImgColorMatrixScale (float blueScale, float greenScale, float redScale, ImgColorMatrix * matrix);
// A rotation by angle (radians) about the grey axis, the colour part scaled
// by saturation and the grey part by value.
void ImgColorMatrixHsv (float angle, float saturation, float value, ImgColorMatrix * matrix);
// The 12 entries in 16.16 fixed point, truncated toward zero.
void ImgColorMatrixToFixed (int32_t fixed[12], const ImgColorMatrix & matrix);

// Applies matrix to levels 0 .. levels - 1 of an image in its own format:
// the packed colour and grey formats but R 32F, and DXT1-5 and DXTL. Alpha
// stays; block formats keep each block's form, so a transparent DXT1 texel
// stays transparent.
void ImgAdjustColor (void * const bits[], uint32_t format, const Coord2u & dims, uint32_t levels, const ImgColorMatrix * matrix);

// The adjuster of one format; static objects register themselves by format.
class ImgColorAdjuster {
public:
    uint32_t format;
    THashLink<ImgColorAdjuster> m_link;

    explicit ImgColorAdjuster(uint32_t format);
    virtual ~ImgColorAdjuster();
    ImgColorAdjuster(const ImgColorAdjuster &) = delete;
    ImgColorAdjuster & operator= (const ImgColorAdjuster &) = delete;

    // One packed level of dims in place, with the fixed-point matrix.
    virtual void Adjust (void * bits, const Coord2u & dims, const int32_t fixed[12]) const = 0;

    uint32_t GetKey () const { return format; }
};
const ImgColorAdjuster * ImgColorAdjusterFind (uint32_t format);

// The alpha (0-255) of the DXT5 texel that uv picks: column floor(u x
// (width - 1)), row floor(v x (height - 1)), never filtered. The level is
// packed. Asserts non-null bits, DXT5, non-zero dims and 0 <= u, v <= 1.
uint32_t ImgSampleAlpha (const void * bits, uint32_t format, const Coord2u * dims, const float uv[2]);

// Stretches one half of the alpha range over the whole in every level:
// lowHalf 1 maps A < 128 to 2 x A and the rest to 255, lowHalf 0 maps A >=
// 128 to 2 x (A - 128) and the rest to 0. ARGB 8888 and DXT5 (whose blocks
// with end alpha 0 first stay as they are).
void ImgUnpack (void * const levels[], uint32_t format, const Coord2u * dims, uint32_t levelCount, uint32_t lowHalf);

// The unpacker of one (format, half); static objects register themselves
// under format << 1 for the lower half and format for the upper, so both
// ARGB 8888 unpackers share key 0.
class ImgUnpacker {
public:
    uint32_t format;
    uint32_t lowHalf;
    uint32_t m_key;
    THashLink<ImgUnpacker> m_link;

    ImgUnpacker(uint32_t format, uint32_t lowHalf);
    virtual ~ImgUnpacker();
    ImgUnpacker(const ImgUnpacker &) = delete;
    ImgUnpacker & operator= (const ImgUnpacker &) = delete;

    virtual void Unpack (void * bits, const Coord2u * dims) const = 0;

    uint32_t GetKey () const { return m_key; }
};
const ImgUnpacker * ImgUnpackerFind (uint32_t format, uint32_t lowHalf);

using ImgByteArray = TArray<uint8_t>;

// Appends a JPEG file of quality 95 made by the platform's image encoder
// (GDI+, loaded on first use and kept until the process exits). Only one
// XRGB 8888 level; false for anything else, or when the platform has no
// JPEG encoder or the encoder fails (out then holds what it wrote).
bool ImgJpegWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);

// One set-up of the platform encoder, made on its first write. The loader
// reaches the encoder's library; null members take the platform's own.
struct ImgJpegLoader {
    void * (*load)(const char name[]);
    void * (*find)(void * module, const char name[]);
    void (*release)(void * module);
};
struct ImgJpegGdiplus;
[[nodiscard]] ImgJpegGdiplus * ImgJpegGdiplusCreate (const ImgJpegLoader & loader);
// Shuts the encoder down when it was started.
void ImgJpegGdiplusDestroy (ImgJpegGdiplus * gdiplus);
bool ImgJpegWriteWith (ImgJpegGdiplus * gdiplus, const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// Whether the set-up holds a started encoder with a JPEG codec.
bool ImgJpegGdiplusReady (ImgJpegGdiplus * gdiplus);
// Finds the JPEG codec of a started encoder.
bool ImgJpegFindEncoder (ImgJpegGdiplus * gdiplus);

//============================================================================
// Flips
//============================================================================

struct ImgFlipRequest {
    void ** bits;
    uint32_t format;
    uint32_t dimsX;
    uint32_t dimsY;
    uint32_t levels;
    bool flipX;
    bool flipY;
};
// Mirrors every level in place in its own format.
void ImgFlip (const ImgFlipRequest & request);

// Flips inside the one block that holds a w x h level (1..4 each).
void ImgFlipInBlockDxt1 (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY);
void ImgFlipInBlockDxt23 (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY);
void ImgFlipInBlockDxt45 (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY);
void ImgFlipInBlockDxta (uint8_t * block, const Coord2u & dims, bool flipX, bool flipY);

//============================================================================
// Scaling
//============================================================================

// Resamples a tightly packed ARGB 8888 image with a cubic filter of the
// given sharpness (0.5 is Catmull-Rom), wrapping at the edges; colour is
// weighted by alpha. An exact 2:1 shrink to power-of-two dims takes the
// fixed-weight halving path.
void ImgScale (uint32_t * dest, const Coord2u & destDims, const uint32_t * source, const Coord2u & sourceDims, float sharpness);
void ImgScaleBicubic (uint32_t * dest, const Coord2u & destDims, const uint32_t * source, const Coord2u & sourceDims, float sharpness);
// sourceDims are powers of two, each at least 2; dest is half of each.
void ImgScaleHalve (uint32_t * dest, const uint32_t * source, const Coord2u & sourceDims, float sharpness);

//============================================================================
// Image files
//============================================================================

// Every file format has a detector, a reader and a writer of one shape:
// - the detector looks at the whole file in memory and answers whether it
//   can read it, with the format, level-0 dims and level count; it
//   allocates nothing and reads nothing outside the data;
// - the reader, called after a yes with the detector's answers, fills
//   level memory that the caller allocated for the format and dims (a full
//   chain is always enough), and the 256-entry palette when a pointer is
//   given; it reads nothing outside the data and writes nothing outside
//   the levels it was given;
// - the writer appends the whole file to an empty byte array and answers
//   false, writing nothing, for a format or level count it cannot store.
// Integers in files are little-endian, except in PSD files.
using FImgFileDetect = bool (*)(const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
using FImgFileRead = uint32_t (*)(const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
using FImgFileWrite = bool (*)(const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);

// The largest mip chain a file may ask for. Detectors refuse a zero side
// and dims whose full chain is longer, so that no file can ask for more
// memory than that or for more levels than the blits take; the loader of
// the graphics core uses the same bound.
constexpr uint32_t IMG_FILE_MAX_LEVELS = 12;
bool ImgFileDimsAllowed (const Coord2u & dims);

// Bytes of the first levels levels (sum of ImgCalcLevelSize), in 64 bits.
uint64_t ImgCalcLevelsSize (uint32_t bitCount, const Coord2u & blockSize, const Coord2u & dims, uint32_t levels);

// --- ATEX and ATTX: the own block-compressed texture files ------------------

enum : uint32_t {
    ATEX_CODE_TRANSPARENT = 0x1,
    ATEX_CODE_EXPLICIT_ALPHA = 0x2,
    ATEX_CODE_INTERP_ALPHA = 0x4,
    ATEX_CODE_COLOR = 0x8,
    ATEX_CODE_TERRAIN_BORDERS = 0x10,
};
// The border blocks of a terrain tile: block column or row x with bit
// (x mod 32) set.
constexpr uint32_t TERRAIN_BORDERS = 0xC0000003;

bool ImgAtexDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
// palette must be null.
uint32_t ImgAtexRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgAtexWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// ATTX: a 256 x 256 DXT2 or DXT3 level 0 leaves out its border blocks,
// which the reader mirrors back from their inner neighbours.
bool ImgAttxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// magic is "ATEX" or "ATTX". False unless the format is block-compressed,
// both dims are below 65536 and levels is at least 1.
bool ImgAtexEncodeLevels (const void * const bits[], uint32_t format, const Coord2u & dims, uint32_t levels, const char magic[4], ImgByteArray * out);
// Mirrors the border blocks of a 64 x 64-block DXT2/DXT3 level in place.
void ImgAtexRebuildBorders (void * level);

// Completes the mip chain of a downloaded ATEX file and writes the file
// again. data begins with "ATEX". state is the address of the caller's
// pointer (null before the first call) for a call sequence that does one
// step per call, or null for one call that does all. Returns 1 while steps
// remain, 0 when the file cannot be decoded, else the final encode's
// answer; after anything but 1 the state pointer is null again.
struct AtexBloatState;
int ImgAtexBloat (uint32_t bytes, const void * data, ImgByteArray * out, AtexBloatState ** state);

// --- DDS ------------------------------------------------------------------

enum : uint32_t {
    IMG_DDS_KIND_2D = 0,
    IMG_DDS_KIND_VOLUME = 1,
    IMG_DDS_KIND_CUBE = 2,
};
bool ImgDdsDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels, uint32_t * kind);
// The first surface, whatever the kind. palette must be null.
uint32_t ImgDdsRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
// The six faces of a cube map in file order (+X, -X, +Y, -Y, +Z, -Z).
void ImgDdsReadCube (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const * const faces[6]);
bool ImgDdsWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);

// --- BMP ------------------------------------------------------------------

bool ImgBmpDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
uint32_t ImgBmpRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgBmpWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// 8-bit RLE when that is smaller, else as ImgBmpWrite.
bool ImgBmpRleWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
bool ImgBmpEncode (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, bool compress, ImgByteArray * out);
// BI_RLE8 of an 8-bit image, its rows bottom-up; writes only before end
// and returns the bytes written.
uint32_t ImgBmpRle8Encode (uint8_t * out, const uint8_t * end, const uint8_t * source, const Coord2u & dims);
// Decodes into an 8-bit image of dims; never reads at or past sourceEnd.
void ImgBmpRle8Decode (uint8_t * out, const uint8_t * source, const uint8_t * sourceEnd, const Coord2u & dims);

// --- PCX and DCX ----------------------------------------------------------

bool ImgPcxDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
uint32_t ImgPcxRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgPcxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// A DCX file holds one PCX page per mip level.
bool ImgDcxDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
uint32_t ImgDcxRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgDcxWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);

// --- TGA ------------------------------------------------------------------

bool ImgTgaDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
uint32_t ImgTgaRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
// Entries below first and past the map are 0xFF000000.
void ImgTgaReadColorMap (uint32_t palette[256], const uint8_t * map, uint32_t first, uint32_t length, uint32_t entryBits);
bool ImgTgaWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// Run-length packets of the rows from the last to the first; writes only
// before end and returns the bytes written.
uint32_t ImgTgaRleEncode (uint8_t * out, const uint8_t * end, const uint8_t * source, uint32_t bytesPerTexel, const Coord2u & dims);

// --- PSD and raw ----------------------------------------------------------

bool ImgPsdDetect (const void * data, uint32_t bytes, uint32_t * format, Coord2u * dims, uint32_t * levels);
uint32_t ImgPsdRead (const void * data, uint32_t bytes, uint32_t format, const Coord2u & dims, uint32_t levels, void * const bits[], uint32_t * palette);
bool ImgPsdWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
// Level 0's bytes as they are.
bool ImgRawWrite (const void * const bits[], const uint32_t * palette, uint32_t format, const Coord2u & dims, uint32_t levels, ImgByteArray * out);
