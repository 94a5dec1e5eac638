// For the model tests: a sample model effects file of the effects file
// writer's.
#pragma once

#include "engine/model/writer/mdlfxwriter.h"

namespace mdltest {

using namespace mdlwriter;

// An effects file of two effects over two material keys, using every
// section.
inline EffectsFile SampleEffects () {
    EffectsFile f;
    f.keys = { L"m\\b.amat", L"m\\a.amat" };
    f.textures = { L"fx\\glow.dds" };
    f.colors = { 0xff102030, 0x80ffffff };
    f.constantNames = { "fxColor", "fxScale" };
    f.constants = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } };
    Effect a;
    a.id = 7;
    a.flags = 1;
    a.layers = { { 1, 0, 1, 0, 0 }, { 4, 1, 0, 0, -1 } };
    EffectMaterial withEntry;
    withEntry.replacement = L"fx\\replace.amat";
    withEntry.textures = { { 1, 0 }, { 2, 0 } };
    withEntry.params = { { 0, 3, 1 }, { 1, 4, 0 } };
    a.materials = { EffectMaterial(), withEntry };
    Effect b;
    b.id = 3;
    b.layers = { { 0, 2, 0, 0, 0 } };
    b.materials = { EffectMaterial(), EffectMaterial() };
    f.effects = { a, b };
    return f;
}

} // namespace mdltest
