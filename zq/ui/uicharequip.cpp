// A character's equipment on its composite.
#include "zq/ui/ui.h"

#include "engine/model/mdlapi.h"
#include "zq/composite/composite.h"

// Writes each of the count values into the composite slot of the same index, then updates the
// model if one is given.
void UiCharModelSetEquipment (HCompositePlayer composite, HModel model, unsigned count, const uint32_t values[]) {
    if (!composite || !values)
        return;
    for (unsigned slot = 0; slot < count; ++slot)
        CompositeSetSlotItem(composite, slot, values[slot], 0);
    if (model)
        ModelUpdate(model, 0, nullptr, 0);
}
