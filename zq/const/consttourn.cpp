// The names of the tournament ticket types.
#include "zq/const/const.h"

#include "base/rtl/log.h"

namespace {

constexpr uint32_t TEXT_EMPTY = 100298;

// The names' wording lives in the string files; a type without a name of
// its own shows the empty text.
const uint32_t s_ticketName[CONST_TOURNAMENT_TICKET_TYPES] = {
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
    TEXT_EMPTY,
};

} // namespace

uint32_t ConstTournamentGetTicketName (unsigned ticketType) {
    if (ticketType >= CONST_TOURNAMENT_TICKET_TYPES) {
        LogMsg(2, "Const: tournament ticket type %u has no name", ticketType);
        return TEXT_EMPTY;
    }
    return s_ticketName[ticketType];
}
