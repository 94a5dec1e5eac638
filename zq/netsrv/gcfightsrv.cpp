// The loopback server's fight records: a blow as the records that make it.
#include "zq/netsrv/gcsrv.h"

#include "zq/char/cli/charfight.h"

#include "net/msg/msg.h"

bool GcSrvSendBlow (GcSrv * srv, uint32_t attacker, uint32_t victim, float damage, uint32_t flags) {
    // The character client's fight channel comes with the server that
    // sends it (its registration is in the handler's file).
    volatile FMsgHandler handler = CharCliOnFightRecord;
    if (!handler || !MsgRecvRecordBytes(MSG_PROTOCOL_GAME, CHAR_MSG_FIGHT_ATTACK))
        return false;
    const CharMsgFightAttack attack = { CHAR_MSG_FIGHT_ATTACK, attacker, victim, 0 };
    const CharMsgFightAwait wait = { CHAR_MSG_FIGHT_AWAIT, attacker, CHAR_FIGHT_AWAIT_HIT };
    const CharMsgFightDamage blow = { CHAR_MSG_FIGHT_DAMAGE, victim, attacker, damage, 0, flags };
    return GcSrvSend(srv, sizeof(attack), &attack) && GcSrvSend(srv, sizeof(wait), &wait) && GcSrvSend(srv, sizeof(blow), &blow);
}
