// The party channel's message records: the code, then one slot per field.
#pragma once

#include <cstdint>

// Client messages.
constexpr uint32_t PC_MSG_LOCK = 0xa0;
constexpr uint32_t PC_MSG_UNLOCK = 0xa1;
constexpr uint32_t PC_MSG_FORMATIONS = 0xa2;
constexpr uint32_t PC_MSG_FLAG10 = 0xa3;
constexpr uint32_t PC_MSG_ACCEPT = 0xa4;
constexpr uint32_t PC_MSG_CANCEL = 0xa5;
constexpr uint32_t PC_MSG_DECLINE = 0xa6;
constexpr uint32_t PC_MSG_INVITE_PLAYER = 0xa7;
constexpr uint32_t PC_MSG_INVITE_AGENT = 0xa8;
constexpr uint32_t PC_MSG_INVITE_NAME = 0xa9;
constexpr uint32_t PC_MSG_LEAVE = 0xaa;
constexpr uint32_t PC_MSG_AB = 0xab;
constexpr uint32_t PC_MSG_ENTER_BATTLE = 0xac;
constexpr uint32_t PC_MSG_ENTER_DEFAULT = 0xad;
constexpr uint32_t PC_MSG_ENTER_MISSION = 0xae;
constexpr uint32_t PC_MSG_REDIRECT = 0xaf;
constexpr uint32_t PC_MSG_ADD_HENCHMAN = 0xb0;
constexpr uint32_t PC_MSG_REMOVE_HENCHMAN = 0xb1;
constexpr uint32_t PC_MSG_SEARCH_POST = 0xb2;
constexpr uint32_t PC_MSG_B3 = 0xb3;
constexpr uint32_t PC_MSG_SEARCH_B4 = 0xb4;
constexpr uint32_t PC_MSG_SEARCH_B5 = 0xb5;
constexpr uint32_t PC_MSG_SEARCH_B6 = 0xb6;
constexpr uint32_t PC_MSG_PLAYER_TOGGLE = 0xb7;
constexpr uint32_t PC_MSG_PLACEMENT0 = 0xb8;
constexpr uint32_t PC_MSG_PLACEMENT1 = 0xb9;
constexpr uint32_t PC_MSG_PLACEMENT2 = 0xba;
constexpr unsigned PC_CLIENT_MESSAGES = 27;

// Server messages.
constexpr uint32_t PS_MSG_OWN_PARTY = 0x1b8;
constexpr uint32_t PS_MSG_BATTLE_ADD = 0x1b9;
constexpr uint32_t PS_MSG_BATTLE_CLEAR = 0x1ba;
constexpr uint32_t PS_MSG_BATTLE_STORE = 0x1bb;
constexpr uint32_t PS_MSG_BATTLE_POST = 0x1bc;
constexpr uint32_t PS_MSG_BATTLE_REMOVE = 0x1bd;
constexpr uint32_t PS_MSG_LOCK_RESULT = 0x1be;
constexpr uint32_t PS_MSG_LOCKED = 0x1bf;
constexpr uint32_t PS_MSG_UNLOCKED = 0x1c0;
constexpr uint32_t PS_MSG_NOTICE_FLAG = 0x1c1;
constexpr uint32_t PS_MSG_RESULT = 0x1c2;
constexpr uint32_t PS_MSG_OPTIONS = 0x1c3;
constexpr uint32_t PS_MSG_FLAG10 = 0x1c4;
constexpr uint32_t PS_MSG_HENCHMAN_ADD = 0x1c5;
constexpr uint32_t PS_MSG_HENCHMAN_REMOVE = 0x1c6;
constexpr uint32_t PS_MSG_HENCHMAN_CLEAR = 0x1c7;
constexpr uint32_t PS_MSG_HERO_ADD = 0x1c8;
constexpr uint32_t PS_MSG_HERO_REMOVE = 0x1c9;
constexpr uint32_t PS_MSG_INVITE_SENT = 0x1ca;
constexpr uint32_t PS_MSG_INVITE_RECEIVED = 0x1cb;
constexpr uint32_t PS_MSG_SENT_REMOVED_1 = 0x1cc;
constexpr uint32_t PS_MSG_RECEIVED_REMOVED_0 = 0x1cd;
constexpr uint32_t PS_MSG_RECEIVED_REMOVED_2 = 0x1ce;
constexpr uint32_t PS_MSG_SENT_REMOVED_3 = 0x1cf;
constexpr uint32_t PS_MSG_ACTIONS = 0x1d0;
constexpr uint32_t PS_MSG_PLAYER_ADD = 0x1d1;
constexpr uint32_t PS_MSG_PLAYER_CLEAR4 = 0x1d2;
constexpr uint32_t PS_MSG_PLAYER_SET4 = 0x1d3;
constexpr uint32_t PS_MSG_PLAYER_SET1 = 0x1d4;
constexpr uint32_t PS_MSG_PLAYER_CLEAR1 = 0x1d5;
constexpr uint32_t PS_MSG_PLAYER_REMOVE = 0x1d6;
constexpr uint32_t PS_MSG_PLAYER_STATE2 = 0x1d7;
constexpr uint32_t PS_MSG_TRANSFER_BEGIN = 0x1d8;
constexpr uint32_t PS_MSG_TRANSFER_END = 0x1d9;
constexpr uint32_t PS_MSG_TEXT = 0x1da;
constexpr uint32_t PS_MSG_FLAG100 = 0x1db;
constexpr uint32_t PS_MSG_AB_RESULT = 0x1dc;
constexpr uint32_t PS_MSG_FORMATIONS = 0x1dd;
constexpr uint32_t PS_MSG_REDIRECT = 0x1de;
constexpr uint32_t PS_MSG_STATE = 0x1df;
constexpr uint32_t PS_MSG_VALUE = 0x1e0;
constexpr uint32_t PS_MSG_SEARCH_RELATE = 0x1e1;
constexpr uint32_t PS_MSG_SEARCH_UNRELATE = 0x1e2;
constexpr uint32_t PS_MSG_SEARCH_ENTRY = 0x1e3;
constexpr uint32_t PS_MSG_SEARCH_OWN = 0x1e4;
constexpr uint32_t PS_MSG_SEARCH_REMOVE = 0x1e5;
constexpr uint32_t PS_MSG_SEARCH_VALUES = 0x1e6;
constexpr uint32_t PS_MSG_SEARCH_MODE = 0x1e8;
constexpr uint32_t PS_MSG_ENTRY_REFUSED = 0x1e9;
constexpr uint32_t PS_MSG_ENTRY_TEXT = 0x1ea;
constexpr uint32_t PS_MSG_ENTRY_NOTICE = 0x1eb;
constexpr uint32_t PS_MSG_NOTICE = 0x1ec;
constexpr unsigned PS_SERVER_MESSAGES = 52;

struct PsMsgCode {
    uint32_t code;
};
struct PsMsgValue {
    uint32_t code;
    uint32_t value;
};
struct PsMsgTwo {
    uint32_t code;
    uint32_t a;
    uint32_t b;
};
struct PsMsgThree {
    uint32_t code;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
struct PsMsgBattle {
    uint32_t code;
    uint32_t battleId;
    uint32_t type;
    wchar_t name[32];
    uint32_t value;
    uint32_t smallValue;
    uint32_t missionId;
};
struct PsMsgNoticeFlag {
    uint32_t code;
    uint32_t value;
    uint32_t flag;
    wchar_t text[122];
};
struct PsMsgHenchman {
    uint32_t code;
    uint32_t partyId;
    uint32_t agentId;
    wchar_t name[20];
    uint32_t value1;
    uint32_t value2;
};
struct PsMsgHero {
    uint32_t code;
    uint32_t partyId;
    uint32_t ownerId;
    uint32_t agentId;
    uint32_t number;
    uint32_t value;
};
struct PsMsgText {
    uint32_t code;
    wchar_t text[122];
};
struct PsMsgFormationTriple {
    uint32_t a;
    uint32_t b;
    uint32_t c;
};
struct PsMsgFormations {
    uint32_t code;
    uint32_t idCount;
    uint16_t ids[16];
    uint32_t tripleCount;
    PsMsgFormationTriple triples[16];
};
struct PsMsgState {
    uint32_t code;
    uint32_t state;
    uint32_t flag;
    wchar_t text[122];
};
struct PsMsgSearchEntry {
    uint32_t code;
    uint32_t id;
    uint32_t value2;
    uint32_t value3;
    uint32_t value4;
    uint32_t value5;
    uint32_t mode;
    uint32_t value7;
    wchar_t description[32];
    wchar_t name[20];
    uint32_t value10;
    uint32_t value11;
    uint32_t value12;
    uint32_t value13;
};
