// Stand-in of the model calls that the agent view makes and the model
// library does not make yet: a model has no emitters left to wait for, and
// every model file counts as present (creating the model loads it), and
// no model's data asks for anything.
#include "engine/model/model.h"

float ModelStopEmitting (HModel) {
    return 0;
}
bool ModelPreload (const wchar_t[]) {
    return true;
}
uint32_t ModelGetDataFlags (HModel) {
    return 0;
}
