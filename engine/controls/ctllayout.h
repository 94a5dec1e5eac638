// The layout of a frame's children: a flat list of nodes (columns and rows
// of child frames and fixed spaces, each with placement flags, margins and
// a size rule) applied to a rectangle on each layout message and measured
// on each measure message. Children are named by child id under the
// layout's frame and moved by the frame system's margin placement, so a
// node whose child does not exist or is hidden takes no room.
//
// The list: a group node is followed by its members and closed by a null
// entry; a complete layout is one root group and its closing null.
// Broken rules are fatal assertions.
#pragma once

#include "engine/frame/frame.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

namespace Ui {

class CLayoutBase {
public:
    // Margin flags, shared with the frame system's margin placement.
    static constexpr uint32_t BOTTOM = 0x01;
    static constexpr uint32_t CENTER = 0x02;
    static constexpr uint32_t LEFT = 0x04;
    static constexpr uint32_t RIGHT = 0x08;
    static constexpr uint32_t TOP = 0x10;
    static constexpr uint32_t FILL_H = 0x20;
    static constexpr uint32_t FILL_V = 0x40;
    static constexpr uint32_t CONSUME_H = 0x80;
    static constexpr uint32_t CONSUME_V = 0x100;
    static constexpr uint32_t HORIZONTAL_MASK = 0x2e;
    static constexpr uint32_t VERTICAL_MASK = 0x53;

    // Size rules of SizeNode::SetDims.
    static constexpr uint32_t DIMS_MAX = 0;
    static constexpr uint32_t DIMS_MIN = 1;
    static constexpr uint32_t DIMS_FIXED = 2;

    static constexpr uint32_t CODE_COLUMN = 0;
    static constexpr uint32_t CODE_CHILD = 1;
    static constexpr uint32_t CODE_SPACE = 2;
    static constexpr uint32_t CODE_ROW = 3;

    virtual ~CLayoutBase() = default;
    // The edges a space node takes its room from.
    virtual uint32_t FilterSpaceFlags (uint32_t flags) const { return flags; }
};

class CLayout : public CLayoutBase {
public:
    // One node, from a pool shared by every layout.
    class SizeNode {
    public:
        static constexpr uint8_t FLAG_DIMS_MAX = 0x1;
        static constexpr uint8_t FLAG_DIMS_MIN = 0x2;
        static constexpr uint8_t FLAG_DIMS_FIXED = 0x4;
        static constexpr uint8_t FLAG_WHEN_HIDDEN = 0x8;

        union {
            uint32_t m_childId;
            float m_spaceSize;
        };
        MathVec2 m_dims;
        uint8_t m_dimsFlags;
        MathRect m_margins; // {left, bottom, right, top}
        uint32_t m_marginFlags;
        uint32_t m_nodeType;

        virtual ~SizeNode() = default;
        // dims: {x, y}; a 0 component of DIMS_MAX is unbounded, of DIMS_MIN
        // and DIMS_FIXED no rule.
        virtual void SetDims (const MathVec2 * dims, uint32_t dimsType);
        virtual void SetMargins (const MathRect * margins);
        // With true, the child takes its room even while its frame is
        // hidden.
        virtual void SetLayoutWhenHidden (bool whenHidden);
    };

    CLayout();
    ~CLayout() override;
    CLayout(const CLayout &) = delete;
    CLayout & operator= (const CLayout &) = delete;

    uint32_t FilterSpaceFlags (uint32_t flags) const override;

    void SetFrame (FrameId frameId);
    FrameId GetFrame () const { return m_frameId; }

    // hPlace: 0 left, 1 centre, 2 right, 3 fill; vPlace: 0 top, 1 centre,
    // 2 bottom, 3 fill. With consume the node uses up its room (but not on
    // a centred axis).
    SizeNode * BeginGroup (uint32_t hPlace, uint32_t vPlace, bool consume);
    SizeNode * BeginCrossGroup (uint32_t hPlace, uint32_t vPlace, bool consume);
    void EndGroup ();
    SizeNode * AddChild (uint32_t childId, uint32_t hPlace, uint32_t vPlace, bool consume);
    void AddSpace (float size, uint32_t hPlace, uint32_t vPlace);
    void Clear ();

    void Apply (const MathRect & rect);
    // A 0 maximum component is unbounded.
    MathVec2 Measure (const MathVec2 & maxDims);

    unsigned Count () const { return m_nodes.Count(); }

private:
    FrameId m_frameId = 0;
    TArray<SizeNode *> m_nodes{ 64 };

    SizeNode * AddNode (uint32_t type, uint32_t flags);
    bool IsVisible (const SizeNode * node) const;
    void ApplyNode (unsigned * index, MathRect * rect, uint32_t axisMask);
    MathVec2 MeasureNode (unsigned * index, MathVec2 available, uint32_t axisMask);
};

} // namespace Ui
