// The loopback game server as a program: "netsrv [port [result]]" serves
// 127.0.0.1 until its standard input ends, answering connect requests with
// the result (0 unless given).
#include "zq/net/cli/win32/gcsrv.h"

#include "zq/net/cli/gc.h"

#include <cstdio>
#include <cstdlib>

namespace {

unsigned NoAnswers (void *, MsgConn *, const void *, unsigned) {
    return 0;
}

int s_owner;

} // namespace

int main (int argc, char ** argv) {
    unsigned port = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 0;
    uint32_t result = argc > 2 ? (uint32_t)strtoul(argv[2], nullptr, 0) : 0;
    // The session and preference channels' tables, as the client
    // registers them; unregistering the owner removes both.
    GcSessionRegister(NoAnswers, &s_owner);
    GcPrefRegister(&s_owner);
    GcSrv * srv = GcSrvStart(port, GC_SRV_ANSWER, result);
    if (!srv) {
        fprintf(stderr, "netsrv: cannot listen on 127.0.0.1:%u\n", port);
        GcSessionUnregister(&s_owner);
        MsgChannelDestroyAll();
        return 1;
    }
    printf("netsrv: listening on 127.0.0.1:%u\n", GcSrvPort(srv));
    fflush(stdout);
    while (getchar() != EOF) {
    }
    GcSrvStop(srv);
    GcSessionUnregister(&s_owner);
    MsgChannelDestroyAll();
    return 0;
}
