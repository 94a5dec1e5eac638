#!/usr/bin/env python3
"""The text ids the program's code and tables use, and the data set's texts
for them.

    dstextids.py [--check | --add | --list] [ROOT]

Scans the program's sources under ROOT (the tree's top; default the tree
this script is in), leaving out tests, benchmarks and tools, for
  - constants whose name has the word TEXT and whose value is a decimal
    number (TEXT_TITLE = 379, GM_TRADE_TEXT_CONFIRM = 77600), except those
    that are styles, colours, flags, sizes, messages and the like;
  - constants of any name passed by name as the string id of the text
    encoders (TextEncodeFormat(TEXT_PARTY_SIZE, ...));
  - decimal numbers passed as the string id of the text encoders
    (TextEncode(452), TextEncodeFormat(1501, ...), TextAppend, TextConcat),
    and the numbers of a choice there (TextEncode(guest ? 518 : 528)) or in
    what a function whose name says text returns (return a ? 517 : 530;);
  - the numbers a loop whose variable says text runs over
    (for (uint32_t text : { 1379u, 1380u }));
  - the number given to a variable whose name ends in text, or the numbers
    of a choice given to it (text = 1382; const uint32_t text = remove ?
    612 : 1850;);
  - decimal numbers passed to a function of the sources at a parameter
    whose name says text (Label(frame, 40394), WithElite(919, elite));
  - the tables' text ids: the fields of records whose name says text
    (nameText, titleTextId) read by position in the rows of the tables of
    those records, and arrays of numbers whose name says text.
Ids from APP_STRING_COUNT up are the program's "no text" ids and need none.

--check (the default) exits 1, naming each, when an id has no English or
no second-language text in tools/dataset/dstexts.inc; --add appends a line
of draft texts (made from the constant's name) for each missing id, to be
put in words of our own; --list prints each id with where it was found.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dsscan import NOT_FUNCTIONS, STRUCT_RE, TABLE_RE, braced, call_arguments, read_sources, split_top  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, "dstexts.inc")
# The installer's and the crash dialog's texts (base) are tables of their
# own; the text engine's own constants are counts.
SKIP_DIRS = ("engine/text",)
APP_STRING_COUNT_RE = re.compile(r"APP_STRING_COUNT\s*=\s*(\d+)")

# Words of a constant's name that make it something else than a text id.
NOT_TEXT_WORDS = {
    "STYLE", "STYLES", "COLOR", "COLOUR", "FLAG", "FLAGS", "CHARS", "BYTES", "MAX", "MSG",
    "LENGTH", "LANGUAGE", "NOTIFY", "WANT", "START", "POS", "AREA", "MASK", "PERCENT",
    "VALUES", "BOTTOM", "CENTER", "RIGHT", "VCENTER", "SINGLE",
    "WIDTH", "HEIGHT", "SIZE", "MARGIN", "OFFSET", "FONT", "ALIGN", "BITS", "PAD",
    "GAP", "INDENT", "LINES", "ROWS", "SPACING", "LIMIT", "MS", "SECONDS", "PIECE",
    "BLOCK", "FLUSH", "APPEND", "TAGS", "LEFT", "TOP", "X", "Y", "W", "H", "ALPHA",
    "SHADOW", "SCALE", "LAYER", "DEPTH", "WORDS", "PARAM", "PARAMS", "KEPT", "BUFFERS",
}
# Names whose word TEXT does not make them text ids.
NOT_TEXT_PREFIXES = ("FRAME_TEXT_", "CTL_TEXT", "CTLTEXT_")
CONSTANT_RE = re.compile(r"constexpr\s+(?:uint32_t|unsigned|int)\s+(\w+)\s*=\s*(\d+)u?\s*;")
# The later names of one declaration of several (A = 1, B = 2;).
CONSTANT_LIST_RE = re.compile(r"constexpr\s+(?:uint32_t|unsigned|int)\s+((?:\w+\s*=\s*\d+u?\s*,\s*)+\w+\s*=\s*\d+u?)\s*;")
CONSTANT_ITEM_RE = re.compile(r"(\w+)\s*=\s*(\d+)u?")
# A choice between numbers in an encoder's id (TextEncode(guest ? 518 : 528))
# or in what a function whose name says text returns (HeaderText: return
# kind == 1 ? 517 : 530;).
ENCODER_CHOICE_RE = re.compile(r"\bText(?:Encode|EncodeFormat)\s*\(\s*([^;(){}]*\?[^;(){},]*)[,)]")
TEXT_FUNCTION_RE = re.compile(r"\b(\w*Text\w*)\s*\([^;{}]*\)\s*(?:const\s*)?\{\s*return\s+([^;{}]*\?[^;{}]*);\s*\}")
CHOICE_NUMBER_RE = re.compile(r"[?:]\s*(\d+)u?\b(?!\s*[-+*/])")
# A constant named as the string id of an encoder is a text id whatever
# else its name says (TEXT_PARTY_SIZE: the party's size, in words).
NAMED_ENCODER_RE = re.compile(r"\bText(?:Encode|EncodeFormat)\s*\(\s*([A-Z][A-Z0-9_]*)\s*[,)]|\bText(?:EncodeTo|EncodeFormatTo|Append|AppendFormat|Concat|ConcatFormat)\s*\(\s*[^,()]*,\s*([A-Z][A-Z0-9_]*)\s*[,)]")
ENCODER_RE = re.compile(r"\bText(?:Encode|EncodeFormat)\s*\(\s*(\d+)\s*[,)]|\bText(?:EncodeTo|EncodeFormatTo|Append|AppendFormat|Concat|ConcatFormat)\s*\(\s*[^,()]*,\s*(\d+)\s*[,)]")

# Tables: a record's numeric fields whose name says text (nameText,
# titleTextId, caption, label, title, description, tip; not textures, styles,
# colours or flags) hold text ids, and so
# do the elements of an array of numbers whose name says text
# (s_labelText[] = { 348, 349 }). The rows of a table of such records are
# read by position.
FIELD_RE = re.compile(r"^\s*(?:const\s+)?([\w:]+(?:\s*\*)?)\s+(\w+)\s*(\[[^\]]*\])?\s*(?:=[^;]*)?$")
NUMBER_TYPES = ("uint32_t", "unsigned", "int", "int32_t", "uint16_t")


TEXT_FIELD_WORDS = ("text", "caption", "title", "label", "name", "description", "tooltip", "prompt")


def names_text(name):
    lower = name.lower()
    # A tooltip's text: "tip", "tipText", "hoverTip" (not "multiple").
    tip = lower.startswith("tip") or lower.endswith("tip")
    return (tip or any(w in lower for w in TEXT_FIELD_WORDS)) and not any(w in lower for w in ("texture", "style", "color", "colour", "flag", "chars", "len", "count"))






def struct_text_fields(texts):
    """Maps each record type to its fields that hold text ids: (position,
    is an array, None) for a number whose name says text, (position, is an
    array, record type) for a record (or an array of records) of a type
    that holds text ids itself."""
    declared = {}
    for text in texts:
        for m in STRUCT_RE.finditer(text):
            members = []
            for decl in m.group(2).split(";"):
                # "uint32_t header, body" declares two fields of the type.
                parts = split_top(decl)
                f = FIELD_RE.match(parts[0]) if parts else None
                if not f or "(" in decl:
                    continue
                members.append((f.group(1), f.group(2), bool(f.group(3))))
                for more in parts[1:]:
                    g = re.fullmatch(r"\s*(\w+)\s*(\[[^\]]*\])?\s*(?:=.*)?", more, re.S)
                    if g:
                        members.append((f.group(1), g.group(1), bool(g.group(2))))
            declared.setdefault(m.group(1), []).append(members)
    fields = {}
    # A record holds text ids when one of its records does: repeat until
    # no type is added.
    changed = True
    while changed:
        changed = False
        for kind, definitions in declared.items():
            # Of the types of one name (in several files), the last that
            # holds text ids.
            chosen = None
            for members in definitions:
                positions = []
                for n, (type_name, field, is_array) in enumerate(members):
                    if type_name in NUMBER_TYPES and names_text(field):
                        positions.append((n, is_array, None))
                    elif type_name in fields and type_name != kind:
                        positions.append((n, is_array, type_name))
                chosen = positions or chosen
            if chosen and fields.get(kind) != chosen:
                fields[kind] = chosen
                changed = True
    return fields


def record_ids(items, kind, fields):
    """The text ids in one record's initialiser items of type kind."""
    for index, is_array, sub in fields[kind]:
        if index >= len(items):
            continue
        item = items[index]
        values = split_top(item[1:-1]) if is_array and item.startswith("{") else [item]
        for v in values:
            if sub is None:
                if re.fullmatch(r"\d+u?", v):
                    yield int(v.rstrip("u"))
            elif v.startswith("{"):
                yield from record_ids(split_top(v[1:-1]), sub, fields)


def table_ids(text, fields):
    """(id, position in text) of the text ids in the file's tables."""
    for m in TABLE_RE.finditer(text):
        kind, name = m.group(1), m.group(2)
        body = braced(text, m.end() - 1)
        base = m.end()
        if kind in NUMBER_TYPES and names_text(name):
            for item in split_top(body):
                if re.fullmatch(r"\d+u?", item):
                    yield int(item.rstrip("u")), base
        elif kind in fields:
            for row in split_top(body):
                if row.startswith("{"):
                    for value in record_ids(split_top(row[1:-1]), kind, fields):
                        yield value, base


# A function's definition: its name and its parameters, then its body.
FUNCTION_RE = re.compile(r"\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\{")
TEXT_PARAM_RE = re.compile(r"^(?:const\s+)?(?:uint32_t|unsigned)\s+(\w+)$")


def text_parameters(texts):
    """Maps each function name to the positions of its parameters that
    take a text id (a number whose name says text: text, textId,
    labelText)."""
    params = {}
    for text in texts:
        for m in FUNCTION_RE.finditer(text):
            if m.group(1) in NOT_FUNCTIONS:
                continue
            for i, decl in enumerate(split_top(m.group(2))):
                p = TEXT_PARAM_RE.match(decl.split("=")[0].strip())
                if p and names_text(p.group(1)):
                    params.setdefault(m.group(1), set()).add(i)
    return params


def call_ids(text, params):
    """(id, position in text) of the numbers passed as text ids to the
    functions of params."""
    if not params:
        return
    call = re.compile(r"\b(" + "|".join(sorted(params)) + r")\s*\(")
    for m in call.finditer(text):
        args = call_arguments(text, m.end() - 1)
        for index in params[m.group(1)]:
            if index >= len(args):
                continue
            if re.fullmatch(r"\d+u?", args[index]):
                yield int(args[index].rstrip("u")), m.start()
            elif "?" in args[index]:
                # SetHint(rank < 4 ? 36693 : 516)
                for n in CHOICE_NUMBER_RE.finditer(args[index][args[index].index("?"):]):
                    yield int(n.group(1)), m.start()


# A function whose name says it gives a text or a title (HeaderText,
# CategoryTitle): the numbers its body returns, one by one or by a switch.
RETURN_NUMBER_RE = re.compile(r"\breturn\s+(\d+)u?\s*;")


def returned_ids(text):
    for m in FUNCTION_RE.finditer(text):
        if not re.search(r"Text|Title", m.group(1)):
            continue
        for n in RETURN_NUMBER_RE.finditer(braced(text, m.end() - 1)):
            yield int(n.group(1)), m.start()


def is_text_constant(name):
    if name.startswith(NOT_TEXT_PREFIXES):
        return False
    words = name.split("_")
    if "TEXT" not in words:
        return False
    return not any(w in NOT_TEXT_WORDS for w in words[words.index("TEXT") + 1:]) and not any(
        w in NOT_TEXT_WORDS for w in words[:words.index("TEXT")])




TEXT_VARIABLE_RE = re.compile(r"(?<![\w.>])(\w*[tT]ext(?:Id)?)\s*=(?!=)\s*([^;{}]*);")
RANGE_FOR_RE = re.compile(r"\bfor\s*\(\s*(?:const\s+)?(?:uint32_t|unsigned)\s*&?\s*(\w+)\s*:\s*\{([^{}]*)\}\s*\)")




def scan(root):
    """Maps each text id to a list of (name or None, path:line)."""
    found = {}

    def note(value, name, path, text, pos):
        line = text.count("\n", 0, pos) + 1
        found.setdefault(int(value), []).append((name, "%s:%d" % (os.path.relpath(path, root), line)))

    sources = read_sources(root, SKIP_DIRS)
    fields = struct_text_fields(sources.values())
    params = text_parameters(t for p, t in sources.items() if os.path.relpath(p, root).replace(os.sep, "/").startswith("zq/"))
    encoded = {m.group(1) or m.group(2) for text in sources.values() for m in NAMED_ENCODER_RE.finditer(text)}
    for path, text in sources.items():
        for value, pos in table_ids(text, fields):
            note(value, None, path, text, pos)
        # The engine's helpers pass chunk tags and the like, not texts.
        if os.path.relpath(path, root).replace(os.sep, "/").startswith("zq/"):
            for value, pos in call_ids(text, params):
                note(value, None, path, text, pos)
        for m in CONSTANT_RE.finditer(text):
            if is_text_constant(m.group(1)) or m.group(1) in encoded:
                note(m.group(2), m.group(1), path, text, m.start())
        for m in CONSTANT_LIST_RE.finditer(text):
            for item in CONSTANT_ITEM_RE.finditer(m.group(1)):
                if is_text_constant(item.group(1)) or item.group(1) in encoded:
                    note(item.group(2), item.group(1), path, text, m.start())
        for m in ENCODER_RE.finditer(text):
            note(m.group(1) or m.group(2), None, path, text, m.start())
        for m in ENCODER_CHOICE_RE.finditer(text):
            for n in CHOICE_NUMBER_RE.finditer(m.group(1)):
                note(n.group(1), None, path, text, m.start())
        for value, pos in returned_ids(text):
            note(value, None, path, text, pos)
        for m in TEXT_FUNCTION_RE.finditer(text):
            for n in CHOICE_NUMBER_RE.finditer(m.group(2)):
                note(n.group(1), None, path, text, m.start())
        # text = 1382; text = remove ? 612 : 1850;
        for m in TEXT_VARIABLE_RE.finditer(text):
            value = m.group(2).strip()
            # textId = 63053, urgency = 4;
            number = re.fullmatch(r"(\d+)u?\s*(?:,.*)?", value, re.S)
            if number:
                note(number.group(1), None, path, text, m.start())
            elif "?" in value:
                for n in CHOICE_NUMBER_RE.finditer(value):
                    note(n.group(1), None, path, text, m.start())
        # for (uint32_t text : { 1379u, 1380u }) TextEncode(text)...
        for m in RANGE_FOR_RE.finditer(text):
            if names_text(m.group(1)):
                for item in split_top(m.group(2)):
                    if re.fullmatch(r"\d+u?", item):
                        note(item.rstrip("u"), None, path, text, m.start())
    with open(os.path.join(root, "zq/main/appstart.h"), encoding="utf-8") as f:
        count = int(APP_STRING_COUNT_RE.search(f.read()).group(1))
    return {i: where for i, where in found.items() if i < count}


ENTRY_RE = re.compile(r'^\s*\{\s*(\d+),\s*L"((?:[^"\\]|\\.)*)",\s*L"((?:[^"\\]|\\.)*)"\s*\},')


def read_texts():
    texts = {}
    if not os.path.exists(TEXTS):
        return texts
    with open(TEXTS, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            m = ENTRY_RE.match(line)
            if m:
                texts[int(m.group(1))] = (m.group(2), m.group(3), n)
    return texts


# Second-language words for the drafts.
CHINESE = {
    "ok": "确定", "cancel": "取消", "yes": "是", "no": "否", "close": "关闭", "accept": "接受", "decline": "拒绝",
    "name": "名字", "title": "标题", "create": "创建", "delete": "删除", "remove": "移除", "add": "添加", "save": "保存",
    "load": "载入", "back": "返回", "next": "下一步", "prompt": "提示", "confirm": "确认", "caption": "说明", "label": "标签",
    "join": "加入", "leave": "离开", "invite": "邀请", "guild": "公会", "party": "队伍", "trade": "交易", "item": "物品",
    "items": "物品", "skill": "技能", "skills": "技能", "gold": "金币", "level": "等级", "quest": "任务", "mission": "任务",
    "map": "地图", "chat": "聊天", "friend": "好友", "friends": "好友", "player": "玩家", "players": "玩家", "team": "队伍",
    "error": "错误", "empty": "空", "none": "无", "count": "数量", "number": "数字", "cost": "费用", "price": "价格",
    "buy": "购买", "sell": "出售", "offer": "出价", "points": "点数", "time": "时间", "random": "随机", "unlock": "解锁",
    "intro": "介绍", "description": "描述", "info": "信息", "status": "状态", "online": "在线", "offline": "离线",
    "members": "成员", "member": "成员", "rank": "等级", "refresh": "刷新", "search": "搜索", "select": "选择",
    "choose": "选择", "all": "全部", "list": "列表", "reward": "奖励", "rewards": "奖励", "hero": "英雄", "heroes": "英雄",
    "profession": "职业", "professions": "职业", "primary": "主要", "secondary": "次要", "attribute": "属性",
    "attributes": "属性", "equip": "装备", "equipment": "装备", "bag": "背包", "bags": "背包", "storage": "仓库",
    "message": "消息", "messages": "消息", "whisper": "私聊", "edit": "编辑", "rename": "改名", "district": "区域",
    "outpost": "前哨", "town": "城镇", "travel": "旅行", "explore": "探索", "map": "地图", "help": "帮助", "options": "选项",
    "sound": "声音", "music": "音乐", "key": "按键", "keys": "按键", "account": "账户", "password": "密码", "login": "登录",
    "server": "服务器", "store": "商店", "cart": "购物车", "total": "总计", "pay": "支付", "card": "卡", "address": "地址",
    "mail": "邮件", "email": "邮件", "code": "代码", "ready": "准备", "start": "开始", "stop": "停止", "wait": "等待",
    "waiting": "等待中", "match": "比赛", "score": "分数", "win": "胜利", "won": "胜利", "lost": "失败", "loss": "失败",
    "health": "生命", "energy": "能量", "damage": "伤害", "armor": "护甲", "armour": "护甲", "weapon": "武器",
    "salvage": "分解", "identify": "鉴定", "dye": "染料", "hair": "头发", "style": "样式", "color": "颜色", "colour": "颜色",
    "mercenary": "雇佣兵", "vendor": "商人", "crafter": "工匠", "trader": "商人", "observe": "观战", "book": "书",
    "tournament": "锦标赛", "alliance": "同盟", "faction": "阵营", "title": "头衔", "titles": "头衔", "history": "历史",
    "roster": "名册", "motd": "公告", "notes": "备注", "note": "备注", "ignore": "忽略", "block": "屏蔽", "report": "举报",
}


def draft(where):
    """English words made from the first constant's name, and their
    second-language words where the list above has them."""
    english = ""
    for name, _ in where:
        if name:
            words = name.split("_")
            words = words[words.index("TEXT") + 1:] or words[:words.index("TEXT")]
            phrase = " ".join(w.lower() for w in words if w)
            english = phrase[:1].upper() + phrase[1:]
            break
    return english


def main(argv):
    mode = "--check"
    args = [a for a in argv if not a.startswith("--")]
    for a in argv:
        if a.startswith("--"):
            mode = a
    root = args[0] if args else os.path.dirname(os.path.dirname(HERE))
    ids = scan(root)
    texts = read_texts()
    if mode == "--list":
        for i in sorted(ids):
            print(i, " ".join(w for _, w in ids[i][:3]))
        return 0
    # A row whose texts are both empty is the empty text by design.
    missing = [i for i in sorted(ids) if i not in texts or (not texts[i][0]) != (not texts[i][1])]
    if mode == "--add":
        with open(TEXTS, "a", encoding="utf-8") as f:
            for i in missing:
                if i not in texts:
                    english = draft(ids[i]) or "Text %d" % i
                    words = [CHINESE.get(w.lower()) for w in english.split()]
                    chinese = "".join(words) if words and all(words) else "文本 %d" % i
                    f.write('{ %d, L"%s", L"%s" },\n' % (i, english, chinese))
        print("dstextids: %d ids added to %s" % (len([i for i in missing if i not in texts]), TEXTS))
        return 0
    for i in missing:
        what = "no text" if i not in texts else "no English text" if not texts[i][0] else "no second-language text"
        print("dstextids: text id %d (%s) has %s in tools/dataset/dstexts.inc" % (i, ids[i][0][1], what))
    print("dstextids: %d text ids used, %d texts, %d missing" % (len(ids), len(texts), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
