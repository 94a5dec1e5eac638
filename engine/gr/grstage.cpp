#include "engine/gr/grstage.h"
#include "engine/gr/grmat.h"

#include "base/rtl/err.h"

namespace {

const uint32_t s_reversed[16] = { 0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, GR_TEXOPS };
// Operations that fold into the frame-buffer blend on their own, and
// together with a load.
const bool s_foldAlone[16] = { false, false, false, true, false, false, false, false, false, false, false, false, false, true, false, false };
const bool s_fold[16] = { false, false, false, true, true, false, true, false, false, false, false, false, false, true, false, false };

bool CheckLoadOp (uint32_t op) {
    return op <= 2;
}
bool FoldAlone (uint32_t op) {
    return op < 16 && s_foldAlone[op];
}
bool Fold (uint32_t op) {
    return op < 16 && s_fold[op];
}
uint32_t Reversed (uint32_t op) {
    return op < 16 ? s_reversed[op] : GR_TEXOPS;
}
unsigned Lowest (uint32_t set) {
    return (unsigned)__builtin_ctz(set);
}

struct Group {
    unsigned start = 0;
    unsigned n = 0;
    bool split = false;
    uint32_t texture = 0;
    uint32_t identity = 0;
    uint32_t colorArg = 0;
    uint32_t nonCommutativeColor = 0;
};

void FormGroup (unsigned layerCount, const uint32_t ops[], const uint32_t flags[], unsigned s, Group * g) {
    *g = Group{};
    g->start = s;
    unsigned remaining = layerCount - s;
    unsigned first = CheckLoadOp(ops[s]) ? 1 : 0;
    for (unsigned i = 0; i < remaining && i < GR_STAGE_MAX_GROUP; ++i) {
        unsigned layer = s + i;
        uint32_t f = flags[layer];
        if (i > 0 && (f & GR_TEXFLAG_NEW_PASS)) {
            g->split = true;
            break;
        }
        uint32_t colorOp = IGrStageArgOp(f);
        bool nonCommutative = false;
        if (colorOp != GR_TEXOPS) {
            bool merges = first < remaining && colorOp == ops[s + first] && Fold(colorOp);
            if (!merges) {
                if (g->nonCommutativeColor || (i > 0 && Reversed(ops[layer]) == GR_TEXOPS))
                    break;
                nonCommutative = true;
            }
        }
        if (i > first && (ops[layer] != ops[s + first] || !Fold(ops[layer]) || (first == 0 && !FoldAlone(ops[layer]))))
            break;
        uint32_t bit = 1u << i;
        if (f & GR_TEXFLAG_TEXTURE_IDENTITY) {
            ASSERT(colorOp != GR_TEXOPS);
            g->identity |= bit;
        } else {
            g->texture |= bit;
            if (colorOp != GR_TEXOPS)
                g->colorArg |= bit;
            if (nonCommutative)
                g->nonCommutativeColor |= bit;
        }
        g->n = i + 1;
    }
}

struct Planner {
    unsigned layerCount;
    const uint32_t * ops;
    const uint32_t * flags;
    unsigned pass;
    unsigned * stageCount;
    DdiStageDef * out;
    unsigned currentPass = 0;
    unsigned currentStage = 0;
    uint32_t carry = 0;
    uint32_t blend = 0;
    uint32_t loadReversedOp = 0;
    Group g;

    void Place (int32_t colorOp, int32_t alphaOp, uint32_t texFlags, int32_t texLayer) {
        if (currentPass == pass) {
            DdiStageDef & d = out[currentStage];
            d = DdiStageDef{};
            d.colorOp = colorOp;
            d.alphaOp = alphaOp;
            d.texFlags = (int32_t)texFlags;
            d.texLayer = texLayer;
            d.pixelProgram = -1;
        }
        ++currentStage;
        carry |= texFlags & (GR_TEXFLAG_CARRY | GR_TEXFLAG_NEW_PASS);
    }

    bool Room () const { return currentStage + 1 != stageCount[currentPass]; }

    // Writes the pass end; true when the call is done.
    bool EndPass (uint32_t rem, bool * lastPass) {
        Place((int32_t)blend, GR_TEXOPS, carry & (GR_TEXFLAG_CARRY | GR_TEXFLAG_NEW_PASS), -1);
        g.identity &= ~1u;
        if (currentPass == pass) {
            ASSERT(currentStage <= stageCount[currentPass]);
            stageCount[currentPass] = currentStage;
        } else {
            ASSERT(currentStage == stageCount[currentPass]);
        }
        currentStage = 0;
        loadReversedOp = 0;
        carry &= ~GR_TEXFLAG_NEW_PASS;
        g.split = false;
        blend = ops[g.start + g.n - 1];
        *lastPass = !rem && g.start + g.n == layerCount;
        if (currentPass == pass || *lastPass)
            return true;
        ++currentPass;
        return false;
    }

    void Run (bool * lastPass) {
        *lastPass = false;
        unsigned start = 0;
        for (;;) {
            FormGroup(layerCount, ops, flags, start, &g);
            if (currentStage == 0)
                blend = ops[g.start];
            loadReversedOp = 0;
            while (g.texture | g.identity | g.colorArg | g.nonCommutativeColor) {
                unsigned before = currentStage;
                StageWithArgument();
                TextureStage();
                ArgumentStage();
                uint32_t rem = g.texture | g.colorArg;
                bool reachesEnd = g.start + g.n == layerCount;
                bool end = !Room() || (g.nonCommutativeColor && !(rem & ~g.nonCommutativeColor)) || (blend != 0 && ((blend != 1 && blend != 2 && !FoldAlone(blend)) || (!CheckLoadOp(blend) && !rem))) || (reachesEnd && !rem) || (g.split && !rem) || (carry & GR_TEXFLAG_NEW_PASS);
                if (!end && currentStage == before) {
                    // Nothing fits this pass any more.
                    ASSERT(currentStage);
                    end = true;
                }
                if (end && EndPass(rem, lastPass))
                    return;
            }
            start = g.start + g.n;
            if (start >= layerCount) {
                // Only identity layers were left: end the pass here.
                if (EndPass(0, lastPass))
                    return;
                return;
            }
        }
    }

    void StageWithArgument () {
        if (currentStage != 0 || !(g.texture & g.colorArg))
            return;
        uint32_t candidates = g.nonCommutativeColor ? g.nonCommutativeColor : (g.texture & g.colorArg & ~g.nonCommutativeColor);
        unsigned i = Lowest(candidates);
        unsigned layer = g.start + i;
        bool reversed = false;
        if (i != 0 && CheckLoadOp(ops[g.start])) {
            uint32_t r = Reversed(ops[layer]);
            ASSERT(r != GR_TEXOPS);
            if (r > 15 && stageCount[currentPass] - currentStage < 3)
                return;
            loadReversedOp = r;
            reversed = true;
        }
        uint32_t colorOp = IGrStageArgOp(flags[layer]);
        bool alpha = (reversed && IGrStageIsOrderDependent(loadReversedOp)) || IGrStageIsOrderDependent(blend);
        uint32_t bit = 1u << i;
        g.texture &= ~bit;
        g.colorArg &= ~bit;
        g.nonCommutativeColor &= ~bit;
        Place((int32_t)colorOp, alpha ? (int32_t)colorOp : (int32_t)GR_TEXOP_NONE, flags[layer] | carry, (int32_t)layer);
    }

    void TextureStage () {
        uint32_t candidates = (g.texture | g.identity) & ~g.nonCommutativeColor;
        if (!Room() || !candidates)
            return;
        unsigned i = Lowest(candidates);
        unsigned layer = g.start + i;
        uint32_t bit = 1u << i;
        bool identity = (g.identity & bit) && !(g.texture & bit);
        int32_t colorOp;
        int32_t alphaOp;
        if (currentStage == 0) {
            colorOp = GR_TEXOP_LOAD;
            alphaOp = IGrStageIsOrderDependent(blend) ? GR_TEXOP_LOAD : GR_TEXOP_NONE;
        } else {
            uint32_t op = ops[layer];
            ASSERT(CheckLoadOp(op) || currentStage != 1 || loadReversedOp == GR_TEXOP_LOAD);
            colorOp = (int32_t)(op == GR_TEXOP_LOAD ? loadReversedOp : op);
            alphaOp = GR_TEXOP_NONE;
        }
        if (identity)
            g.identity &= ~bit;
        else
            g.texture &= ~bit;
        Place(colorOp, alphaOp, flags[layer] | carry, identity ? -1 : (int32_t)layer);
    }

    void ArgumentStage () {
        uint32_t candidates = g.colorArg & ~g.nonCommutativeColor;
        if (!Room() || (g.texture & ~g.nonCommutativeColor) || !candidates || (loadReversedOp && currentStage == 1))
            return;
        unsigned i = Lowest(candidates);
        unsigned layer = g.start + i;
        uint32_t argOp = IGrStageArgOp(flags[layer]);
        int32_t colorOp;
        int32_t alphaOp;
        if (currentStage == 0) {
            ASSERT(argOp == 3 || argOp == 7 || argOp == 13 || argOp == 14);
            colorOp = GR_TEXOP_LOAD;
            blend = argOp;
            alphaOp = IGrStageIsOrderDependent(blend) ? GR_TEXOP_LOAD : GR_TEXOP_NONE;
        } else {
            colorOp = (int32_t)argOp;
            alphaOp = GR_TEXOP_NONE;
        }
        uint32_t bit = 1u << i;
        g.identity &= ~bit;
        g.colorArg &= ~bit;
        g.nonCommutativeColor &= ~bit;
        Place(colorOp, alphaOp, flags[layer] | carry, -1);
    }
};

} // namespace

uint32_t IGrStageArgOp (uint32_t flags) {
    if (flags & 0x1)
        return 3;
    if (flags & GR_TEXFLAG_DXTL)
        return 7;
    if (flags & 0x2)
        return 13;
    if (flags & GR_TEXFLAG_MODULATE_2X_ARG)
        return 14;
    return GR_TEXOPS;
}

bool IGrStageIsOrderDependent (uint32_t op) {
    return op > 15 || Reversed(op) > 15 || op == 11 || op == 12;
}

void IGrStagePlan (unsigned layerCount, const uint32_t ops[], const uint32_t flags[], unsigned passIndex, unsigned stageCount[], DdiStageDef out[], bool * lastPass) {
    ASSERT(layerCount);
    Planner p{ layerCount, ops, flags, passIndex, stageCount, out, 0, 0, 0, 0, 0, Group{} };
    p.Run(lastPass);
}

void IGrStageCompleteArgs (DdiStageDef defs[], unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        DdiStageDef & d = defs[i];
        d.pixelProgram = -1;
        d.vertexProgram = -1;
        d.argMask = 0;
        if (d.alphaOp == (int32_t)GR_TEXOPS)
            continue;
        uint32_t f = (uint32_t)d.texFlags;
        bool first = i == 0;
        if (d.texLayer != -1) {
            d.argMask = 0x1;
            if (first) {
                if (f & 0x20)
                    d.argMask = 0x401;
                else if (f & (0x8 | GR_TEXFLAG_DXTL))
                    d.argMask = 0x101;
                else
                    d.colorOp = GR_TEXOP_LOAD;
            }
            if (d.alphaOp != (int32_t)GR_TEXOP_NONE) {
                d.argMask |= 0x2;
                if (first) {
                    if (f & 0x40)
                        d.argMask |= 0x800;
                    else if (f & 0x10)
                        d.argMask |= 0x200;
                    else
                        d.alphaOp = GR_TEXOP_LOAD;
                }
            }
        } else {
            if (f & 0x20)
                d.argMask = 0x10;
            else if (f & 0x8)
                d.argMask = 0x4;
            else
                d.colorOp = GR_TEXOP_NONE;
            if (d.alphaOp != (int32_t)GR_TEXOP_NONE) {
                if (f & 0x40)
                    d.argMask |= 0x20;
                else if (f & 0x10)
                    d.argMask |= 0x8;
                else
                    d.alphaOp = GR_TEXOP_NONE;
            }
        }
    }
}
