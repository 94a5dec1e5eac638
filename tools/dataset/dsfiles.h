// The local data set's files: their ids, and the file images the world's
// writers make. Every id of the world lies in one block that nothing the
// program asks for by a fixed id uses (DS_FILE_BASE up); the composite
// appearance's data file keeps the id the program loads it by.
#pragma once

#include "base/rtl/exe/file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DsFile {
    FileId id;
    std::vector<uint8_t> bytes;
};

constexpr FileId DS_FILE_BASE = 0x510000;

// The maps: the walkable outdoor map the world starts in, and the smaller
// one travel leads to, with the mission ids the server names them by.
constexpr FileId DS_MAP_START = DS_FILE_BASE + 0x001;
constexpr FileId DS_MAP_TRAVEL = DS_FILE_BASE + 0x002;
constexpr unsigned DS_MISSION_START = 126;
constexpr unsigned DS_MISSION_TRAVEL = 210;

// The maps' textures: terrain tiles (grass, dirt, rock), the sky's ramp,
// clouds and sun, the water's noise layers and the props' bark and stone.
constexpr FileId DS_TILE_GRASS = DS_FILE_BASE + 0x010;
constexpr FileId DS_TILE_DIRT = DS_FILE_BASE + 0x011;
constexpr FileId DS_TILE_ROCK = DS_FILE_BASE + 0x012;
constexpr FileId DS_SKY_RAMP = DS_FILE_BASE + 0x020;
// The sky overhead, and its haze at the horizon that the maps' fog takes.
constexpr uint32_t DS_SKY_ZENITH = 0xFF4A7CC8, DS_SKY_HAZE = 0xFFA4C0E4;
constexpr FileId DS_SKY_CLOUDS = DS_FILE_BASE + 0x021;
constexpr FileId DS_SKY_SUN = DS_FILE_BASE + 0x022;
constexpr FileId DS_WATER_NOISE = DS_FILE_BASE + 0x028; // DS_WATER_NOISE_FILES in a row
constexpr unsigned DS_WATER_NOISE_FILES = 4;
constexpr FileId DS_PROP_TEXTURE = DS_FILE_BASE + 0x030;
// The props' models: a tree, the rock at the start map's wall and the
// boulder on its meadow.
constexpr FileId DS_PROP_TREE = DS_FILE_BASE + 0x038;
constexpr FileId DS_PROP_ROCK = DS_FILE_BASE + 0x039;
constexpr FileId DS_PROP_BOULDER = DS_FILE_BASE + 0x03A;

// The characters: a skeleton of each sex with its animations, the four
// base body parts, faces and hair styles of each sex, and a monster.
constexpr FileId DS_SKELETON = DS_FILE_BASE + 0x100; // sex 0; sex 1 at + 1
constexpr FileId DS_BODY = DS_FILE_BASE + 0x110; // part k of sex s at + 2k + s (k 0..3)
constexpr FileId DS_FACE = DS_FILE_BASE + 0x120; // face k of sex s at + 2k + s
constexpr FileId DS_HAIR = DS_FILE_BASE + 0x130; // style k of sex s at + 2k + s
constexpr FileId DS_EMBLEM = DS_FILE_BASE + 0x140;
constexpr FileId DS_MONSTER = DS_FILE_BASE + 0x180;
// The characters' attachment points the front-end frames them by.
constexpr uint32_t DS_POINT_HEAD = 0x9A20;
constexpr uint32_t DS_POINT_BODY = 0x8EBF;
constexpr unsigned DS_FACES = 2; // of each sex
constexpr unsigned DS_HAIR_STYLES = 2; // of each sex
constexpr unsigned DS_BODY_PARTS = 4;
// The characters' textures, each with its half-size companion at id + 1
// (the composite appearance reads both), the layer-0 ones of a body part,
// a face or the emblem DS_TEXTURE_SIZE square, the layer-1 ones (hair)
// twice as tall: per sex s, body part k's clothes and skin at
// DS_BODY_TEXTURE + 8k + 4s with its skin mask (alpha: where the skin
// colour dyes it) at + 8k + 4s + 2; the hair's at DS_HAIR_TEXTURE + 4s and
// + 4s + 2; face k's skin with eyes and a mouth at DS_FACE_TEXTURE + 8k +
// 4s and its mask at + 8k + 4s + 2; the monster's hide; the emblem's badge.
constexpr FileId DS_HAIR_TEXTURE = DS_FILE_BASE + 0x210;
constexpr FileId DS_MONSTER_SKIN = DS_FILE_BASE + 0x220;
constexpr FileId DS_FACE_TEXTURE = DS_FILE_BASE + 0x230;
constexpr FileId DS_BODY_TEXTURE = DS_FILE_BASE + 0x240;
constexpr FileId DS_EMBLEM_TEXTURE = DS_FILE_BASE + 0x260;
constexpr unsigned DS_TEXTURE_SIZE = 128;
// The cube texture the characters reflect where a map has no cube map of
// its own, by the id the composite appearance asks for; the start map's
// cube map sample is the same image.
constexpr FileId DS_CUBE_FILE = 296939;
constexpr unsigned DS_CUBE_SIZE = 32;
std::vector<uint8_t> DsCubeDds ();

// The model effects file (by the id the program loads it at start): the
// effects the game view and the character screens lay over a character's
// materials, each one layer of a solid colour: the status filter's
// darkening (3), the character screens' highlight (4), the pointer's
// highlight (5) and the hurt flash (8). A model showing several effects
// asks for the entry of their ids packed a byte each, the highest first in
// the lowest byte (5 and 8: 0x508); the file holds every combination of
// the game view's three, their layers in that order.
struct DsEffect {
    uint32_t id;
    uint32_t op; // the file's code: 1 adds, 6 modulates
    uint32_t color; // ARGB
};
constexpr DsEffect DS_EFFECTS[] = { { 3, 6, 0xFF8C8C8C }, { 4, 1, 0xFF303030 }, { 5, 1, 0xFF383838 }, { 8, 1, 0xFF700000 } };
std::vector<uint8_t> DsEffectsFile ();

// The skeletons' bones and animations: the unarmed standing idle, walk,
// the two runs and the two turns, as the characters' animation tables
// name them (each base sequence extended by the unarmed weapon letter).
constexpr unsigned DS_SKELETON_BONES = 12;
constexpr uint32_t DS_SEQUENCE_STAND = 0x8985fc38;
constexpr uint32_t DS_SEQUENCE_WALK = 0xb1b62d7a;
constexpr uint32_t DS_SEQUENCE_RUN = 0xc242c138;
constexpr uint32_t DS_SEQUENCE_RUN_ALERT = 0xc2420d5a;
constexpr uint32_t DS_SEQUENCE_TURN_LEFT = 0xd0eb63a4;
constexpr uint32_t DS_SEQUENCE_TURN_RIGHT = 0x372e7a83;
constexpr unsigned DS_SEQUENCES = 6;
extern const uint32_t DS_SEQUENCE_IDS[DS_SEQUENCES];

// The sounds: two footsteps, an ambient loop and the music stream, MP3
// files encoded from the signals below by the system's encoder.
constexpr FileId DS_SOUND_STEP = DS_FILE_BASE + 0x300; // a second at + 1
constexpr FileId DS_SOUND_AMBIENT = DS_FILE_BASE + 0x302;
constexpr FileId DS_MUSIC = DS_FILE_BASE + 0x303;

// A DDS file of an image the texel function paints (ARGB 8888 at level 0,
// the smaller levels filtered from it), converted to the format by the
// image layer's blitters and written by its DDS writer; empty when a
// writer refuses.
using DsTexel = std::function<uint32_t(unsigned x, unsigned y)>;
std::vector<uint8_t> DsTextureDds (uint32_t format, unsigned width, unsigned height, unsigned levels, const DsTexel & texel);
// The id path of a file id, as dependency lists and model files name it.
std::wstring DsIdPath (FileId id);

// The start map: 2 by 2 chunks around the origin, rolling hills with a
// pond, a dirt road across and a rock wall north of the start that paths
// go round; its terrain's heights (map units, growing downwards) by
// vertex column (from the west edge) and row (from the north edge).
constexpr float DS_START_HALF = 3072;
constexpr unsigned DS_START_CELLS = 64;
float DsStartHeight (unsigned column, unsigned row);
// The ridges round both maps' edges that close their horizons rise about
// this high (map units, up).
constexpr float DS_START_RIDGE = 600, DS_TRAVEL_RIDGE = 800;
// The height of the ground at (x, y) of the map of the half size whose
// vertices the function gives, between its vertices: where the map's props
// stand.
float DsGroundHeight (float half, float (*height)(unsigned, unsigned), float x, float y);
// The wall: a square of the collision chunk, and the water's level.
constexpr float DS_WALL_X0 = -300, DS_WALL_Y0 = 400, DS_WALL_X1 = 300, DS_WALL_Y1 = 800;
// The boulder east of the start, on the meadow south of the road: the one
// prop of a zone (level 2, fixed slots), so the path map holds it as an
// obstacle of its radius that a walk across it goes round. It stands in
// the last slot of the zone chunk (1, -1) of 384 units.
constexpr float DS_BOULDER_X = 584.4f, DS_BOULDER_Y = -260.4f, DS_BOULDER_RADIUS = 70;
constexpr float DS_WATER_LEVEL = 60;
// The travel map's water level, under everything.
constexpr float DS_WATER_NONE = 10000;
constexpr unsigned DS_START_TILES = 3;
// The travel map: one chunk, gentle slopes, no wall.
constexpr float DS_TRAVEL_HALF = 1536;
constexpr unsigned DS_TRAVEL_CELLS = 32;
float DsTravelHeight (unsigned column, unsigned row);
// The start points of type 0 of both maps: the first at the origin.
constexpr unsigned DS_START_POINTS = 3;

// The world map's chunk that holds the start mission's places (world 2,
// chunk (0, 1), 512 by 512 DXT1 texels), which the compass's minimap
// draws under the map a texel to 96 map units, the map's north-west
// corner at its place: the mission table's places of the start mission
// are the explorable map's at (64, 608) and the outpost's at (128, 656),
// the world's texels, and both show the start map's ground, water, wall
// and trees. The blank tile (64 by 64 DXT1) shows past a map's edge.
constexpr FileId DS_WORLD_CHUNK = 310104;
constexpr unsigned DS_WORLD_CHUNK_X = 0, DS_WORLD_CHUNK_Y = 1, DS_START_WORLD = 2;
constexpr int32_t DS_START_PLACES[2][2] = { { 64, 608 }, { 128, 656 } };
// The travel map's chunk (world 2, chunk (0, 0)): the travel mission's
// places, the explorable map's at (64, 32) and the outpost's at (128, 80),
// show the travel map's ground and trees.
constexpr FileId DS_WORLD_CHUNK_TRAVEL = 310096;
constexpr unsigned DS_TRAVEL_CHUNK_X = 0, DS_TRAVEL_CHUNK_Y = 0;
constexpr int32_t DS_TRAVEL_PLACES[2][2] = { { 64, 32 }, { 128, 80 } };
constexpr FileId DS_MINIMAP_BLANK = 9153;
// The world map's art, which an installed game holds whatever the map:
// the start world's parchment tiles (ConstWorldMapParchmentFileId, each
// DXT1 of the world's tile size) of paper with the chunk grid and the
// maps' ground in faded ink, its satellite tiles (DXT3, the view's tile
// size) of the land as the chunks show it, the chunk tiles' lookup of
// the explored fade (alpha growing with u), the detail texture and the
// clouds' shade (black: nothing taken away but faint lines), and the
// clouds' two layers of soft puffs.
constexpr FileId DS_MAP_LOOKUP = 52024;
constexpr FileId DS_MAP_DETAIL = 72168;
constexpr FileId DS_MAP_SHADE = 72304;
constexpr FileId DS_MAP_CLOUDS[2] = { 78881, 78880 };
constexpr uint32_t DS_MAP_PAPER = 0xFFD8C8A0;
// The characters' round shadow on the ground (the agent view's fixed
// file): a soft disc, full in the middle and gone at the rim.
constexpr FileId DS_SHADOW_BLOB = 9087;
// The ground's colours on the world map: grass, dirt, rock, water, the
// wall and the trees' crowns, and the land beyond the maps.
constexpr uint32_t DS_MAP_COLORS[] = { 0xFF3C7A28, 0xFF7A5A38, 0xFF807C78, 0xFF3060A0, 0xFF5A5650, 0xFF1E4A18, 0xFF5A6A48 };

// Everything but the sounds: the maps and their textures and props, the
// world map's chunk and blank tile, and the appearance's files.
std::vector<DsFile> DsWorldFiles ();
// The world's files an installed game holds from the start: the world
// map's art, and the characters' round shadow, which the agent view takes
// on every map, whatever the map's manifest lists (the data set's maps
// list it too).
std::vector<DsFile> DsInstalledWorldFiles ();
// The maps as the loopback server offers them: mission id, map file and
// the other files its manifest lists (those of the world's files and
// sounds that the map needs), the start map first.
struct DsMap {
    unsigned missionId;
    FileId mapFile;
    std::vector<FileId> files;
};
std::vector<DsMap> DsWorldMaps ();
// maps.txt: one line per map, "<missionId> <mapFileId> [<fileId> ...]" in
// decimal, "#" starting a comment.
std::string DsMapsText (const std::vector<DsMap> & maps);

// The sounds' signals, 16-bit PCM, and the encoder's options for each.
struct DsSignal {
    FileId id;
    unsigned rate;
    unsigned channels;
    std::vector<int16_t> samples; // interleaved
    const char * options;
};
std::vector<DsSignal> DsWorldSignals ();
// A WAVE file of a signal, for the encoder.
std::vector<uint8_t> DsWaveFile (const DsSignal & signal);

// The appearance's files: the character and monster models, their
// textures and the composite data file.
std::vector<DsFile> DsAppearanceFiles ();
// The composite data file alone.
std::vector<uint8_t> DsCompositeData ();
