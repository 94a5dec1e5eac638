// The crafting page's element cache: for each element the units the
// player carries and the element material stacks that hold them, smallest
// first, so that a craft takes the smallest stacks first. It lives while a
// crafting page is open and follows the item broadcasts the page passes
// on.
#include "zq/ui/game/vendor/vendor.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "zq/item/cli/itemcli.h"

#include <vector>

namespace {

struct Head {
    uint32_t total;
    uint32_t first;
};
struct Node {
    uint32_t itemId;
    uint32_t quantity;
    uint32_t next;
};
struct ElementTable {
    Head m_elementCache[ITEM_ELEMENTS];
    // Node 0 is a sentinel that is never listed: index 0 means none.
    std::vector<Node> nodes;
    std::vector<uint32_t> freeNodes;
};
ElementTable * s_elementTable;

constexpr unsigned NODE_RESERVE = 18;

bool IsMaterial (uint32_t itemId) {
    return ItemCliGetData(itemId).type == ITEM_TYPE_ELEMENT_MATERIAL;
}

// The item's node and the one before it (0 for the head) in an element's
// list; 0 when it is not listed there.
uint32_t FindIn (uint32_t element, uint32_t itemId, uint32_t * previous) {
    *previous = 0;
    for (uint32_t i = s_elementTable->m_elementCache[element].first; i; i = s_elementTable->nodes[i].next) {
        if (s_elementTable->nodes[i].itemId == itemId)
            return i;
        *previous = i;
    }
    return 0;
}

// The item's node in any list, with its element.
uint32_t Find (uint32_t itemId, uint32_t * element, uint32_t * previous) {
    for (uint32_t e = 0; e < ITEM_ELEMENTS; ++e)
        if (const uint32_t node = FindIn(e, itemId, previous)) {
            *element = e;
            return node;
        }
    return 0;
}

void Unlink (uint32_t element, uint32_t node, uint32_t previous) {
    Head & head = s_elementTable->m_elementCache[element];
    Node & n = s_elementTable->nodes[node];
    if (previous)
        s_elementTable->nodes[previous].next = n.next;
    else
        head.first = n.next;
    head.total -= n.quantity;
    n.next = 0;
}

// Links the node after the stacks of its quantity or less.
void Insert (uint32_t element, uint32_t node, uint32_t itemId) {
    Head & head = s_elementTable->m_elementCache[element];
    const uint32_t quantity = ItemCliGetQuantity(itemId);
    uint32_t previous = 0;
    uint32_t at = head.first;
    while (at && s_elementTable->nodes[at].quantity <= quantity) {
        previous = at;
        at = s_elementTable->nodes[at].next;
    }
    s_elementTable->nodes[node] = { itemId, quantity, at };
    if (previous)
        s_elementTable->nodes[previous].next = node;
    else
        head.first = node;
    head.total += quantity;
}

void Clear () {
    for (Head & head : s_elementTable->m_elementCache)
        head = {};
    s_elementTable->freeNodes.clear();
    s_elementTable->nodes.assign(1, Node{});
}

} // namespace

void VnElementCacheCreate () {
    ASSERT(!s_elementTable);
    s_elementTable = new ElementTable();
    s_elementTable->nodes.reserve(NODE_RESERVE + 1);
    Clear();
    // Every carried stack counts, however many the bags hold (not only the
    // first 54), so a full inventory's totals are right.
    std::vector<uint32_t> items(ITEM_DATA_MAX);
    const unsigned count = ItemCliGetInventoryItems(items.data(), (unsigned)items.size());
    for (unsigned i = 0; i < count; ++i)
        VnElementCacheAddItem(items[i]);
}

void VnElementCacheDestroy () {
    ASSERT(s_elementTable);
    delete s_elementTable;
    s_elementTable = nullptr;
}

bool VnElementCacheExists () {
    return s_elementTable != nullptr;
}

uint32_t VnElementCacheGetTotal (uint32_t element) {
    ASSERT(s_elementTable);
    return element < ITEM_ELEMENTS ? s_elementTable->m_elementCache[element].total : 0;
}

uint32_t VnElementCacheAddItem (uint32_t itemId) {
    ASSERT(s_elementTable);
    if (!IsMaterial(itemId))
        return 0;
    const uint32_t element = ItemCliGetElement(itemId);
    if (element >= ITEM_ELEMENTS) {
        LogMsg(1, "Vendor: material %u has no element, not counted", itemId);
        return 0;
    }
    // An item listed already (a move between bags, a repeat) is brought up
    // to date instead.
    uint32_t listedElement = 0;
    uint32_t previous = 0;
    if (const uint32_t node = Find(itemId, &listedElement, &previous)) {
        Unlink(listedElement, node, previous);
        Insert(element, node, itemId);
        return 1;
    }
    uint32_t node;
    if (!s_elementTable->freeNodes.empty()) {
        node = s_elementTable->freeNodes.back();
        s_elementTable->freeNodes.pop_back();
    } else {
        node = (uint32_t)s_elementTable->nodes.size();
        s_elementTable->nodes.push_back({});
    }
    Insert(element, node, itemId);
    return 1;
}

uint32_t VnElementCacheRemoveItem (uint32_t itemId) {
    ASSERT(s_elementTable);
    uint32_t element = 0;
    uint32_t previous = 0;
    // A removed item's data may be gone already: it is looked for in every
    // list.
    const uint32_t node = itemId ? Find(itemId, &element, &previous) : 0;
    if (!node)
        return 0;
    Unlink(element, node, previous);
    s_elementTable->nodes[node] = {};
    s_elementTable->freeNodes.push_back(node);
    return 1;
}

uint32_t VnElementCacheUpdateItem (uint32_t itemId) {
    ASSERT(s_elementTable);
    if (!itemId || !ItemCliIsInInventory(itemId) || !IsMaterial(itemId))
        return 0;
    uint32_t element = 0;
    uint32_t previous = 0;
    const uint32_t node = Find(itemId, &element, &previous);
    if (!node || s_elementTable->nodes[node].quantity == ItemCliGetQuantity(itemId))
        return 0;
    Unlink(element, node, previous);
    Insert(element, node, itemId);
    return 1;
}

uint32_t VnElementCacheNextItem (uint32_t element, int32_t * cursor) {
    ASSERT(s_elementTable && cursor);
    if (element >= ITEM_ELEMENTS || *cursor < 0)
        return 0;
    const uint32_t node = *cursor == 0 ? s_elementTable->m_elementCache[element].first : (uint32_t)*cursor;
    if (!node || node >= s_elementTable->nodes.size()) {
        *cursor = -1;
        return 0;
    }
    const Node & n = s_elementTable->nodes[node];
    *cursor = n.next ? (int32_t)n.next : -1;
    return n.itemId;
}

uint32_t VnElementCacheNodeOf (uint32_t itemId) {
    ASSERT(s_elementTable);
    uint32_t element = 0;
    uint32_t previous = 0;
    return Find(itemId, &element, &previous);
}
