#!/usr/bin/env bash
# Plays the game end to end with Zq.exe, by input posted to its window, on
# the loopback servers and the local data set (made by mkdataset.sh): logs
# in, plays the first character, waits for the game view with its HUD over
# the data set's start map, meets the server's own character (its whisper,
# a vote on it from the chat's whisper tab, its trade offer, party
# invitation, a refused party action's error banner, its merchant's and
# stylist's windows: a purchase, a customized item and a sale), opens the
# account storage,
# the tournaments, the mercenary roster, a skill capture, a skill tome, a
# book and a match's score summary as the server does,
# opens each window the command keys open and the start menu with one of
# its entries, once each, and closes it again (the world map with a
# place's panel and zoomed out to the whole world on the way), dyes the staff with a dye
# the server gives, trades the staff and gold with the server's character
# (the trade window beside the inventory) and cancels, walks by a click on the
# ground, travels to the data set's second map when the game
# server hands the character over, joins the server's guild there and
# opens the guild window and the guild's cape page, comes back to the character selection
# when the game server ends the connection, and logs out, where the login
# screen's "Hide the interface" hides its windows and brings them back. On
# the way the server's character speaks under the quest log, the help
# window's link shows its site and opens its page, the game menu opens
# the store, where one product is bought with the test's card, and its S
# opens the store without moving the character. Every step's
# picture is compared with its golden image where its features are (its
# .regions file: a window, a HUD bar, a name tag, a chat line; the whole
# picture may have 1.5% of its pixels off by more than 8 a channel), each
# action's picture with the picture before it where the action must change
# it, and its words are read back (its .words file); zqshot.sh says how,
# and how to record a golden again. The program closes cleanly, writes no
# crash log and reports no assertion, shows no text it has not, the map
# files reached its archive whole and as served, the file server had every
# file asked for, and the server refused none of the run's orders.
#   playthrough.sh ZQ_EXE NETSRV_EXE UIPOST_EXE DLCHECK_EXE DATASET_DIR DATASET_EXE ACCOUNTS GOLDEN_DIR OUT_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
netsrv=$2
uipost=$3
dlcheck=$4
dataset_dir=$(cd "$5" && pwd)
dataset=$6
accounts=$7
shared=$8
golden=$8/play
out=$9
account=player@example.test
password=wintergreen
# The data set's second map.
travel_mission=210
# Where the run clicks in the windows the server opens and in the start
# menu's popup (the popup opens above the button, right-aligned with it).
merchant_close_x=576
merchant_close_y=121
merchant_first_good_x=300
merchant_first_good_y=190
merchant_button_x=476
merchant_button_y=448
merchant_tab_y=153
merchant_sell_tab_x=303
merchant_customize_tab_x=366
storage_close_x=499
storage_close_y=113
storage_deposit_x=400
storage_deposit_y=183
storage_deposit_cancel_x=442
storage_deposit_cancel_y=345
# The inventory's Weapon sets, which opens and closes the weapon sets
# window.
weapon_sets_x=720
weapon_sets_y=472
stylist_cancel_x=522
stylist_cancel_y=436
menu_attributes_x=660
menu_attributes_y=225
menu_game_x=660
menu_game_y=543
# The game menu's link to the store, and the store's Hide in its top bar.
game_menu_store_x=284
game_menu_store_y=287
store_hide_x=786
store_hide_y=50
# The world map's tag of the start mission (its icon, above its name) and
# its info panel's Cancel.
worldmap_place_x=148
worldmap_place_y=302
worldmap_cancel_x=333
worldmap_cancel_y=278
# In the store: the first category's "See them all", a row of its list
# (the fourth), the details page's Add to cart, the cart panel's Checkout
# and the receipt's Close the store; the test's card (accepted: its last
# four digits are neither 0002 nor 9999).
store_see_all_x=230
store_see_all_y=307
store_row_x=60
store_row_y=206
store_add_x=717
store_add_y=259
store_checkout_x=749
store_checkout_y=428
store_receipt_close_x=456
store_receipt_close_y=310
card=4111111111111111
# The options window's tabs.
options_tab_y=121
options_general_tab_x=202
options_keys_tab_x=395
# The all bags window's cells (41 apart from x 432) and the dye window's
# Cancel.
dye_item=0x6f0
bag_cell_y=278
bag_staff_x=492
bag_dye_x=574
dye_cancel_x=477
dye_cancel_y=440
# The trade prompt's View.
trade_view_x=355
trade_view_y=316
# In the offer view: the own offer's first place, the gold box, Submit the
# offer, and Cancel once the partner's offer shows (the buttons lower).
trade_cart_x=220
trade_cart_y=318
trade_gold_x=490
trade_gold_y=256
trade_submit_x=388
trade_submit_y=377
trade_cancel_x=486
trade_cancel_y=475
# The walk: the ground beyond the boulder (the data set's, east of the
# start and south of the road: its centre and radius), and the player's
# id on the game server.
walk_x=606
walk_y=228
boulder_x=584
boulder_y=-260
boulder_radius=70
player=1
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
cp "$(dirname "$exe")/ZqLoginClient.dll" "$out/run/ZqLoginClient.dll"
cp "$netsrv" "$out/run/netsrv.exe"
cp "$uipost" "$out/run/uipost.exe"
cp "$dlcheck" "$out/run/dlcheck.exe"
cp "$dataset" "$out/run/dataset.exe"
cp "$accounts" "$out/run/accounts.txt"
cd "$out/run"
mkdir files
cp -r "$dataset_dir"/. files/
# The start map's files, the first of its maps.txt, the terrain's tiles
# (grass, dirt, rock) among them.
served_files=$(awk '!/^#/ && NF { for (i = 2; i <= NF; ++i) printf "%x\n", $i; exit }' files/maps.txt)
if ! wine dataset.exe --archive Zq.dat >"$out/dataset.txt" 2>&1; then
    echo "dataset could not store the interface's art in the archive"
    cat "$out/dataset.txt"
    exit 1
fi

# The server's own character stands in the start map, to the right of the
# place the player enters at.
zq_netsrv_start "$out" 0 0 -auth 0 accounts.txt -files 0 files -wanderer 200 0 0
if ! zq_netsrv_wait "$out"; then
    echo "netsrv did not start"
    cat "$out/netsrv.txt"
    exit 1
fi

zq_start "$out/wine.txt" 60 || exit 1

# The map's plants sway in its wind, some thousands of pixels from one
# second to the next: 1.5% of the whole picture's pixels may be off; its
# features, in their regions, far fewer.
limit=$((800 * 600 * 3 / 200))
zq_shot_golden=$golden
zq_shot_out=$out
zq_shot_limit=$limit
# The screens before Play are those of the other screen runs, whose
# golden images they keep.
zq_shot_golden_before=$shared
shoot () {
    zq_shoot "$@" || true
}
shoot_shared () {
    zq_shot_golden=$shared zq_shot_shared=1 zq_shoot "$@" || true
}
# The pixels of the two pictures that differ by more than 8 a channel.
differing () {
    zq_shot_differing "$1" "$2"
}
shown=$((800 * 600 / 400))
post () {
    wine uipost.exe "$@" >/dev/null
}

# The log-in, the character list and the selected character, as in the
# other screen runs.
shoot_shared login 20
post type "$account"
post key 0x09
post type "$password"
post key 0x0D
shoot_shared world_list 20 login
post click 285 483
shoot_shared world_selected 20 world_list
# Play: the loading screen while the map and its files come. The game
# server holds the character's placing, so that the loading screen shows
# the loaded map's still (from its loading camera) under the bar; then the
# game view with its HUD.
echo "hold" >&7
post click 692 99
shoot loading 60 world_selected
echo "release" >&7
shoot world 60 loading
# The pointer over the server's character shows its name tag, which must
# go when the pointer leaves it again.
post move 400 330
shoot hovered 10 world
post move 700 120
shoot unhovered 10 hovered

# The game server gave the player its own party as it entered: party 1
# (an empty transfer), named the player's own, then the player (player 1
# of the server's) joining it; the party window shows its row and fits
# itself to it.
view=world_party
shoot "$view" 10 unhovered

# The server's own character whispers: the line comes over the log-in
# connection into the chat window, where it is read.
echo "whisper Ode Vane,Well met on the road." >&7
shoot whisper 10 "$view"
grep -q "^netsrv: whisper from Ode Vane: 1 clients" "$out/netsrv.txt" || {
    echo "the whisper reached no client"
    zq_shot_failed=1
}

# The player reports the server's character: the chat's input, its whisper
# tab (Shift with the tab's key), the character's name and the "/report"
# command open the vote on it; Escape closes the vote and the chat.
post key 0x0D
post key 0xDE shift
post type "Ode Vane"
post key 0x09
post type "/report"
post key 0x0D
shoot vote 10 whisper
post key 0x1B
shoot "$view" 20 vote

# The player whispers back to the server's character, which stands in the
# world: the whisper tab keeps the name the report used, and the server's
# answer to the delivered whisper shows in the chat as its echo, the name
# it went to and its text.
post key 0x0D
post key 0xDE shift
post type "Safe travels."
post key 0x0D
shoot whisper_sent 10 "$view"
grep -q "^netsrv: whisper to Ode Vane: 1 delivered" "$out/netsrv.txt" || {
    echo "the whisper to the server's character was not delivered"
    zq_shot_failed=1
}

# The server's character speaks while the quest log covers it: its bubble
# lies under the window, which shows whole. The bubble and the chat's line
# fade before the view is taken again.
post key 0x4C
echo "say 9000 Shall we walk on?" >&7
shoot bubble_under 3 "$view"
post key 0x4C
sleep 20
shoot "$view" 20 bubble_under

# The server's own character offers a trade: the trade window asks
# whether to trade with it; the server ends the session and the window
# closes. It invites the player into its party (party 2, with it as its
# one member): the invitation shows in the party window; the server takes
# it back. (netsrv's "send" order: a message's code and its fields' words.)
# The view's picture each window must close back to (it changes as the run
# goes: see world_keys).
wanderer_player=9000
wanderer_agent=4000
server () {
    echo "$1" >&7
}
server "send 0x0 $wanderer_player"
shoot trade_offer 10 "$view"
server "send 0x9"
shoot "$view" 10 trade_offer
server "send 0x1d8 2"
server "send 0x1d1 2 $wanderer_player 0"
server "send 0x1d9 2"
server "send 0x1cb 2"
shoot party_invite 10 "$view"
# Taken back, the invitation's row goes and the party window fits its own
# party again.
server "send 0x1cd 2"
shoot "$view" 10 party_invite

# The server refuses a party action: its result (code 3, the party is
# full) is an error line, shown as the error banner over the middle of the
# view above the character. The banner fades 1.5 s after the last error:
# the server repeats the result each second while the picture is taken,
# so that it stands whole for it whatever the machine's speed (the chat
# shows each as a notice too); then it fades and the view is back.
party_full () {
    server "send 0x1c2 3"
}
party_full
zq_shot_each=party_full
shoot party_full 10 "$view"
zq_shot_each=
# The result's lines in the chat fade too before the view is taken again.
sleep 20
shoot "$view" 10 party_full

# The server's character as a merchant (netsrv's "merchant" order: the
# player's bag with a stack of five stones and a staff, 500 gold, and the
# merchant's goods and three services). The player buys its first good,
# has the staff customized (the customize page chooses the one item it can
# customize) and sells the stones (the sell page chooses the first item,
# its whole stack); the server answers each and the bag and gold follow.
# The pointer leaves the window before each picture (an item's tooltip
# comes after a while). Its close box closes it.
server "merchant $wanderer_agent"
shoot merchant 10 "$view"
post click "$merchant_first_good_x" "$merchant_first_good_y"
post click "$merchant_button_x" "$merchant_button_y"
post move 100 560
shoot merchant_bought 10 merchant
post click "$merchant_customize_tab_x" "$merchant_tab_y"
post click "$merchant_button_x" "$merchant_button_y"
post move 100 560
shoot merchant_customized 10 merchant_bought
post click "$merchant_sell_tab_x" "$merchant_tab_y"
post click "$merchant_button_x" "$merchant_button_y"
post move 100 560
shoot merchant_sold 10 merchant_customized
for kind in 1 4 11; do
    grep -q "^netsrv: vendor transaction done: kind $kind" <(tr -d '\r' <"$out/netsrv.txt") || {
        echo "the merchant's service of kind $kind was not used"
        zq_shot_failed=1
    }
done
post click "$merchant_close_x" "$merchant_close_y"
shoot "$view" 10 merchant

# The server's character as a stylist: the hair style window; Cancel
# closes it.
server "send 0x7e11 $wanderer_agent"
shoot stylist 10 "$view"
post click "$stylist_cancel_x" "$stylist_cancel_y"
shoot "$view" 10 stylist

# The server opens the account storage (the storage keeper's message,
# without the material pane); its close box closes it.
server "send 0x7e13 0 0"
shoot storage 10 "$view"
# Deposit asks how much of the carried gold to deposit: the amount, in
# platinum and gold, and All; Cancel closes the question.
post click "$storage_deposit_x" "$storage_deposit_y"
post move 522 436
shoot storage_deposit 10 storage
post click "$storage_deposit_cancel_x" "$storage_deposit_cancel_y"
post move 522 436
shoot storage 10 "$view"
post click "$storage_close_x" "$storage_close_y"
shoot "$view" 10 storage

# The windows of the server's own characters, each opened by the game
# server's message as the player talks to the character or as the server
# offers it, and closed by Escape: the tournament keeper's (titled with the
# character's name), the mercenary roster, a boss's skill to capture,
# a skill tome and a book (the customized staff stands in for both).
server_windows=(
    tournaments "send 0x7e14 $wanderer_agent"
    roster "send 0x7e15 0"
    capture "send 0x7e16 $wanderer_agent 1"
    tome "send 0x7e17 0x601 1 0"
    book "send 0x13a 0x601 0"
)
# The staff holds the first book of the book table, its four pages.
server "send 0x7e36 0x601 0 15"
for ((i = 0; i < ${#server_windows[@]}; i += 2)); do
    name=${server_windows[i]}
    server "${server_windows[i + 1]}"
    shoot "$name" 10 "$view"
    post key 0x1B
    shoot "$view" 10 "$name"
done

# The command keys, each opening its window and closing it again: name,
# virtual key, and whether the window shows ("-": the key opens nothing
# there; the picture is then the view's, unchanged).
keys=(
    attributes 0x48 shown
    inventory 0x49 shown
    worldmap 0x4D shown
    options 0x7A shown
    questlog 0x4C shown
    skills 0x4B shown
    missionmap 0x55 shown
    allbags 0x42 shown
    friends 0x4F shown
    guild 0x47 shown
    party 0x50 shown
    observe 0x4E shown
    help 0x70 shown
)
for ((i = 0; i < ${#keys[@]}; i += 3)); do
    name=${keys[i]}
    key=${keys[i + 1]}
    post key "$key"
    if [ "${keys[i + 2]}" = shown ]; then
        shoot "key_$name" 10 "$view"
        # The inventory's Weapon sets opens the window of the four weapon
        # sets' boxes and closes it again.
        if [ "$name" = inventory ]; then
            post click "$weapon_sets_x" "$weapon_sets_y"
            post move "$storage_close_x" "$storage_close_y"
            shoot weapon_sets 10 key_inventory
            post click "$weapon_sets_x" "$weapon_sets_y"
            post move "$storage_close_x" "$storage_close_y"
            shoot key_inventory 10 "$view"
        fi
    else
        shoot "$view" 10
    fi
    # The help window's last fixed link, a page of the help site: its
    # tooltip names the site, and a click opens the page.
    if [ "$name" = help ]; then
        post move 254 253
        shoot help_link 10 key_help
        post click 254 253
        post move 100 560
        sleep 1
        grep -q "Interface: opens the web page https://help\.zq-game\.example/" <(zq_log_lines "$out/wine.txt") || {
            echo "the help window's link opened no page"
            zq_shot_failed=1
        }
    fi
    # The world map names the start mission's place under its icon; a
    # click on the icon opens the place's panel, whole on the screen, and
    # its Cancel closes it; a short click on the map away from the places
    # zooms out to the whole world, where the places show small.
    if [ "$name" = worldmap ]; then
        post click "$worldmap_place_x" "$worldmap_place_y"
        post move 700 120
        shoot worldmap_panel 10 key_worldmap
        post click "$worldmap_cancel_x" "$worldmap_cancel_y"
        post click 600 450
        post move 700 120
        shoot worldmap_overview 10 key_worldmap
    fi
    post key "$key"
    # The full-screen world map hides the HUD and shows it again; the view
    # stands turned a little (the compass's minimap shows it) from then
    # on: a picture of its own.
    if [ "$name" = worldmap ]; then
        view=world_keys
        shoot world_mapped 10 key_worldmap
        # The next window opens over this view.
        cp "$out/world_mapped.png" "$out/world_keys.png"
    elif [ "${keys[i + 2]}" = shown ]; then
        shoot "$view" 10 "key_$name"
    fi
done

# The options' Keys page lists the commands by their names and keys; the
# General page is chosen again before the window closes, where the walk
# below finds it.
post key 0x7A
shoot key_options 10 "$view"
post click "$options_keys_tab_x" "$options_tab_y"
shoot options_keys 10 key_options
post click "$options_general_tab_x" "$options_tab_y"
post key 0x7A
shoot "$view" 10 options_keys

# The start menu's button ("Menu", the HUD form's "StartMenuBar" at the
# bottom right) opens its popup of entries above it; its top entry,
# Attributes, opens the attributes window, and the key closes it again.
post click 720 576
shoot start_menu 10 "$view"
post click "$menu_attributes_x" "$menu_attributes_y"
shoot menu_attributes 10 start_menu
post key 0x48
shoot "$view" 10 menu_attributes
# Escape with the popup open closes the popup, and only that: the view as
# it was, no game menu over it (the pointer off the button, which it
# would light).
post click 720 576
shoot start_menu 10 "$view"
post move "$menu_attributes_x" "$menu_attributes_y"
post key 0x1B
shoot "$view" 10 start_menu

# The start menu's bottom entry, the game menu, offers the store by the
# link in its text: the store opens over the game view, which it hides;
# its Hide closes it (the cart is empty) and the view is back.
post click 720 576
post click "$menu_game_x" "$menu_game_y"
shoot game_menu 10 "$view"
post click "$game_menu_store_x" "$game_menu_store_y"
shoot store_game 30 game_menu
grep -q "Game view: the player opens the store from the game menu" <(zq_log_lines "$out/wine.txt") || {
    echo "the game menu opened no store"
    zq_shot_failed=1
}
# The start page's "See them all" of the first category opens its list of
# products, named and priced, and beside it the first the account may buy
# (it holds the first campaign already); a row's click shows its product;
# Add to cart puts it in the cart, whose panel opens; the panel's Checkout
# opens the checkout page. The card and the billing address are typed in
# as the store run types them, the order placed, and the receipt's Close
# the store brings the game view back.
post click "$store_see_all_x" "$store_see_all_y"
shoot store_game_list 10 store_game
post click "$store_row_x" "$store_row_y"
shoot store_game_product 10 store_game_list
post click "$store_add_x" "$store_add_y"
shoot store_game_cart 10 store_game_product
post click "$store_checkout_x" "$store_checkout_y"
sleep 2
fill () {
    post click "$1" "$2"
    sleep 0.5
    post type "$3"
}
fill 250 138 AriaWindmere
fill 250 163 "$card"
fill 250 189 123
fill 590 92 1Road
fill 590 140 Town
post click 475 198
sleep 1
post click 452 315
sleep 1
fill 520 231 12345
post click 57 284
sleep 1
post click 56 320
sleep 2
post click 722 566
shoot store_game_receipt 10 store_game_cart
zq_store_order "$out" "$account"
if [ "$order" != "netsrv: store order $account answered 0" ]; then
    echo "the server did not take the order from the game: ${order:-no order line}"
    zq_shot_failed=1
fi
post click "$store_receipt_close_x" "$store_receipt_close_y"
shoot "$view" 20 store_game_receipt
# The menu's S opens the store too, and the key reaches nothing else: the
# character, which has not walked yet, stands where it entered.
post click 720 576
post click "$menu_game_x" "$menu_game_y"
shoot game_menu 10 "$view"
post key 0x53
shoot store_game 30 game_menu
post click "$store_hide_x" "$store_hide_y"
shoot "$view" 20 store_game
server "where $player"
sleep 1
if tr -d '\r' <"$out/netsrv.txt" | grep "^netsrv: player $player \(stopped at\|going to\) " | grep -qv " 0 0$"; then
    echo "the game menu's S moved the character: $(tr -d '\r' <"$out/netsrv.txt" | grep "^netsrv: player $player \(stopped at\|going to\) " | tail -1)"
    zq_shot_failed=1
fi

# The server gives the player a dye (its data flags: used by a double
# click) in the fourth place of the bag, beside the bread bought; all bags
# (B) shows it. A double click on it takes it up as the pointer, a click on
# the customized staff (second place) asks to dye the staff: the dye
# window. Its Cancel closes it, and the key the bags.
server "give $dye_item 10 0x1000000 3 Vial of Blue Dye"
post key 0x42
post dblclick "$bag_dye_x" "$bag_cell_y"
post click "$bag_staff_x" "$bag_cell_y"
post move 100 560
shoot dye 10 "$view"
post click "$dye_cancel_x" "$dye_cancel_y"
post key 0x42
shoot "$view" 10 dye
grep -q "^netsrv: item $((dye_item)) given: sent" <(tr -d '\r' <"$out/netsrv.txt") || {
    echo "the dye did not reach the player"
    zq_shot_failed=1
}

# The server's character offers a trade again, and the server grants the
# player's requests from now on: View opens the offer view, the trade
# window left of the inventory, which opens at the right.
server "trade 0"
server "send 0x0 $wanderer_player"
shoot trade_prompt 10 "$view"
post click "$trade_view_x" "$trade_view_y"
post move 100 560
shoot trade_view 10 trade_prompt
# The player offers the staff, dragged from all bags (B) onto the own
# offer's first place, and 100 gold (typed into the gold box in place of
# its 0; Submit the offer sends it); the server's character offers 250 gold: its
# offer shows above. The server's answers come before each picture.
post key 0x42
post drag "$bag_staff_x" "$bag_cell_y" "$trade_cart_x" "$trade_cart_y"
post key 0x42
post click "$trade_gold_x" "$trade_gold_y"
post type 100
post click "$trade_submit_x" "$trade_submit_y"
post move 100 560
server "send 0x3 250"
shoot trade_offered 10 trade_view
# Cancel ends the trade: the server grants it and the window closes (the
# chat says the trade ended), the inventory's key closes the inventory;
# once the window has gone, the server ends the session (an end before the
# player accepted says the trade ended, no exchange). The chat's
# line fades before the view is taken again.
post click "$trade_cancel_x" "$trade_cancel_y"
post key 0x49
post move 100 560
sleep 20
shoot "$view" 10 trade_offered
server "send 0x9"
server "trade silent"

# The options' general page: clearing "Mouse does not walk" (set by
# default) lets a click on the ground walk. The click lands on the meadow
# beyond the data set's boulder, south of the road: the straight line
# from the start runs through the boulder and the character goes round
# it. The view must change and come to rest within 20 s; the server has
# the point the character was sent to, and where it stands once it has
# come to rest must be near that point, past the boulder (a short step
# forward tells the server where the character stopped). Standing there,
# the character turns while D is held: the server hears the turn.
post key 0x7A
shoot options_walk 10 "$view"
post click 176 417
post key 0x7A
shoot "$view" 10 options_walk
post click "$walk_x" "$walk_y"
sleep 1
server "where $player"
walked=
for i in $(seq 20); do
    sleep 1
    xwd -root -silent 2>/dev/null | convert xwd:- -crop "$geometry" +repage "$out/walk_$i.png" 2>/dev/null || continue
    [ "$i" -gt 1 ] || continue
    off=$(differing "$out/walk_$((i - 1)).png" "$out/walk_$i.png" "$out/walk-diff.png")
    if [ "$off" -le "$shown" ] 2>/dev/null && [ "$(differing "$out/$view.png" "$out/walk_$i.png" "$out/walk-diff.png")" -gt "$limit" ] 2>/dev/null; then
        walked=$i
        break
    fi
done
if [ -n "$walked" ]; then
    echo "walked: the view changed and came to rest after $walked s"
else
    echo "walked: the view did not change, or did not come to rest"
    zq_shot_failed=1
fi
post key 0x44 300
post key 0x57 200
sleep 1
server "where $player"
sleep 1
# The point the character was sent to, then where it stopped.
sent=$(tr -d '\r' <"$out/netsrv.txt" | sed -n "s/^netsrv: player $player going to //p" | tail -1)
stopped=$(tr -d '\r' <"$out/netsrv.txt" | sed -n "s/^netsrv: player $player stopped at //p" | tail -1)
turned=$(tr -d '\r' <"$out/netsrv.txt" | sed -n "s/^netsrv: player $player turned \([0-9]*\) times$/\1/p" | tail -1)
if [ "${turned:-0}" -ge 1 ] 2>/dev/null; then
    echo "turned: the server heard $turned turn(s) of the character standing past the boulder"
else
    echo "turned: the turn key sent no turn to the server"
    zq_shot_failed=1
fi
# shellcheck disable=SC2086
if ! verdict=$(awk -v sent="$sent" -v stopped="$stopped" -v bx="$boulder_x" -v by="$boulder_y" -v br="$boulder_radius" 'BEGIN {
    if (split(sent, t, " ") != 2 || split(stopped, p, " ") != 2) { print "the server has no point for the walk"; exit 1 }
    # From the start (the origin) to the point: the boulder stands on the
    # straight line, between them.
    d = sqrt(t[1] * t[1] + t[2] * t[2]); ux = t[1] / d; uy = t[2] / d
    along = bx * ux + by * uy; aside = bx * uy - by * ux; aside = aside < 0 ? -aside : aside
    if (aside > br || along + br > d) { printf "the walk to %s does not pass the boulder\n", sent; exit 1 }
    # The step forward goes some tens of units.
    off = sqrt((p[1] - t[1]) ^ 2 + (p[2] - t[2]) ^ 2)
    if (off > 150) { printf "the character stopped at %s, not at %s past the boulder\n", stopped, sent; exit 1 }
    printf "walked round the boulder to %s\n", stopped }'); then
    zq_shot_failed=1
fi
echo "$verdict"

# The game server hands the character over to the second map: the
# loading screen again, with the second map's still while the server
# holds the placing, then the second map.
echo "hold" >&7
echo "travel $travel_mission" >&7
shoot travel_loading 60 "$view"
echo "release" >&7
shoot travelled 60 travel_loading
# The game server's score summary of a match, its two teams (Blue and
# Red) in their colours over the bottom of the view: it stays until the
# view goes. It is taken in the second map, where the server places the
# character: after the walk in the first the character stands a few units
# apart from run to run, and the whole ground moves with it.
server "send 0x7e18 1 2657 2 2658"
shoot score_summary 10 travelled
# There the player joins the server's guild (netsrv's "guild" order: the
# guild's record, its roster and announcement): the guild key opens the
# guild window of a guilded player, and closes it again.
server guild
post key 0x47
shoot guild_member 10 score_summary
post key 0x47
# The server's character offers the guild's cape (netsrv's "cape" order:
# the guild's cape, the player its leader): the large vendor window's cape
# page, the character in the guild's cape beside the colour, pattern and
# emblem pickers set to it, and the price. Escape closes it.
server "cape $wanderer_agent"
shoot guild_cape 10 guild_member
post key 0x1B
# The server's character offers the account's display name (netsrv's
# "acctname" order): the vendor window's account name page, the
# explanation over the names to choose from (the account's characters,
# the player's among them), Set and Goodbye. Escape closes it.
server "acctname $wanderer_agent"
shoot account_name 10 guild_member
post key 0x1B
# The game server ends the connection: back to the character selection,
# with the lost connection's error; Escape closes it, and Log out leads to
# the login screen.
echo "drop" >&7
shoot dropped 60 guild_member
post key 0x1B
shoot selection_again 20 dropped
post click 700 259
shoot logged_out 20 selection_again
# The login screen's "Hide the interface": checked, its windows go after
# its countdown (a second, then ten, on the box's label) and the scene
# behind them stays; a move of the pointer brings them back, and a second
# click clears the box.
post click 32 575
sleep 3
shoot login_counting 5 logged_out
shoot login_hidden 45 logged_out
post move 700 259
post click 32 575
post move 700 259
shoot logged_out 20

zq_close "$zq_pid" || exit 1
status=$zq_status
zq_pid=
if [ "$status" != 0 ]; then
    echo "Zq.exe exited with $status"
    exit 1
fi
if [ -e Halvorik.log ]; then
    echo "Zq.exe wrote a crash log:"
    head -5 Halvorik.log
    exit 1
fi
if grep -a "Assertion\|ASSERT" "$out/wine.txt"; then
    echo "Zq.exe reported an assertion"
    exit 1
fi
# shellcheck disable=SC2086
if ! wine dlcheck.exe Zq.dat files $served_files | tr -d '\r'; then
    echo "the map files are not in the archive as served"
    exit 1
fi
if ! zq_log_check "$out/wine.txt" "$out/netsrv.txt" "$here/texts.txt" "$here/files.txt"; then
    exit 1
fi
if grep -q "^netsrv: unknown order\|^netsrv: unreadable\|^netsrv: send .* refused\|^netsrv: sent .*: 0 clients" "$out/netsrv.txt"; then
    echo "netsrv refused an order of the run"
    exit 1
fi
exit "$zq_shot_failed"
