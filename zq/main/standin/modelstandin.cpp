// Stand-in of the model call that the agent view makes and the model
// library does not make yet: no model's data asks for anything.
#include "engine/model/model.h"

uint32_t ModelGetDataFlags (HModel) {
    return 0;
}
