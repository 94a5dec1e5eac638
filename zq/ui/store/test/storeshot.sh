#!/usr/bin/env bash
# Zq.exe opens the store after a login on the loopback servers (-store):
# the store's front page over its backdrop, then, by posted clicks, the
# banner's product on its category's page, the cart panel once the product
# is added, the checkout page and, once the card and the billing address
# are typed in and the order placed, the receipt, each against its golden
# picture where its features are (its .regions file; the whole picture may
# have 0.5% of its pixels off by more than 8 a channel), with the page
# before the click where the click must change it, and its words read
# back (its .words file; zq/ui/test/zqshot.sh); the server's line of the
# order, no text the program has not, and no password or card number in
# what the program wrote. The program runs on the local data set alone
# (dataset.exe): its archive starts with what an installed game holds (the
# interface's art, the store's backdrop models), and the file server
# serves the rest (the texts and forms), which the program fetches.
#   storeshot.sh Zq.exe netsrv.exe uipost.exe accounts.txt golden-dir out-dir dataset.exe
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../test/zqrun.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../test/zqshot.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$1
netsrv=$2
uipost=$3
accounts=$4
golden=$5
out=$6
dataset=$7
account=player@example.test
password=wintergreen
card=4111111111111111
rm -rf "$out"
mkdir -p "$out/run"
cp "$exe" "$out/run/Zq.exe"
# The portal login library is taken from the program's folder only.
cp "$(dirname "$exe")/ZqLoginClient.dll" "$out/run/ZqLoginClient.dll"
cp "$netsrv" "$out/run/netsrv.exe"
cp "$uipost" "$out/run/uipost.exe"
cp "$accounts" "$out/run/accounts.txt"
cp "$dataset" "$out/run/dataset.exe"
cd "$out/run"
mkdir strings
if ! wine dataset.exe strings >"$out/strings.txt" 2>&1; then
    echo "dataset could not write the local data set"
    cat "$out/strings.txt"
    exit 1
fi
if ! wine dataset.exe --archive Zq.dat >>"$out/strings.txt" 2>&1; then
    echo "dataset could not store the interface's art in the archive"
    cat "$out/strings.txt"
    exit 1
fi

zq_netsrv_start "$out" 0 0 -auth 0 accounts.txt -files 0 strings
if ! zq_netsrv_wait "$out"; then
    echo "netsrv did not start"
    cat "$out/netsrv.txt"
    exit 1
fi

# The program and anything Wine starts for it must not hold the
# server's input open. It asks the file server (the string files' folder)
# for the files its archive lacks, which the server answers at once with
# no file.
zq_start "$out/wine.txt" 30 -store -storeflags 8 || exit 1

limit=$((800 * 600 / 200))
zq_shot_golden=$golden
zq_shot_out=$out
zq_shot_limit=$limit
shoot () {
    zq_shoot "$@" || true
}

# The login screen first.
sleep 5
wine uipost.exe type "$account"
wine uipost.exe key 0x09
wine uipost.exe type "$password"
wine uipost.exe key 0x0D
# The store opens once the login is answered, and its front page fades in
# over the backdrop once its item list came.
sleep 8
shoot store 20
# The banner (the shop's flag word 8) shows its product, product 61, on the
# first category's page; Add to cart puts it in the cart, whose panel
# opens; the panel's Checkout opens the checkout page with the cart, the
# card and address panels and the totals.
wine uipost.exe click 400 200
sleep 2
shoot store_product 10 store
wine uipost.exe click 720 259
sleep 2
shoot store_cart 10 store_product
wine uipost.exe click 749 428
sleep 2
shoot store_checkout 10 store_cart
# The card and the billing address, field by field: the name on the card,
# the card number (accepted: its last four digits are neither 0002 nor
# 9999), the security code, the first address line, the city, a country
# from its list, the postal code and next year from the expiry's list.
# Then Place the order: the server takes the order and the receipt page
# shows its number and totals.
fill () {
    wine uipost.exe click "$1" "$2"
    sleep 0.5
    wine uipost.exe type "$3"
}
fill 250 138 AriaWindmere
fill 250 163 "$card"
fill 250 189 123
fill 590 92 1Road
fill 590 140 Town
wine uipost.exe click 475 198
sleep 1
wine uipost.exe click 452 315
sleep 1
fill 520 231 12345
wine uipost.exe click 57 284
sleep 1
wine uipost.exe click 56 320
sleep 2
wine uipost.exe click 722 566
sleep 2
shoot store_receipt 10 store_checkout
zq_store_order "$out" "$account"
if [ "$order" != "netsrv: store order $account answered 0" ]; then
    echo "the server did not take the order: ${order:-no order line}"
    exit 1
fi
echo "$order"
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
fi
# Nothing the program wrote holds the password or the card number, as
# text or UTF-16.
for secret in "$password" "$card"; do
    utf16=$(printf '%s' "$secret" | iconv -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')
    for f in $(find . -type f ! -name '*.exe' ! -name accounts.txt); do
        if grep -q "$secret" "$f" || od -An -v -tx1 "$f" | tr -d ' \n' | grep -q "$utf16"; then
            echo "$f holds the password or the card number"
            exit 1
        fi
    done
done
[ -e Halvorik.log ] && exit 1
zq_log_check "$out/wine.txt" "$out/netsrv.txt" "$here/../../test/texts.txt" "$here/storefiles.txt" || exit 1
exit "$zq_shot_failed"
