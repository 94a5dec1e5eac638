# The program's libraries, lowest first. A library links and calls only
# libraries ahead of it; the suite's test "layers" (tools/layers.py) checks
# the links the build declares and the calls the libraries' objects make,
# and that README's Layout section lists the same order. Every library made
# with zq_library is listed but the tools' (tools/); a library that is not
# (the tests' doubles, writers and servers, the program's stand-ins, the
# tools' libraries) may link any of them, but no listed library may link
# it.
set(ZQ_LIBRARY_ORDER
  rtl os errdump instsvc compress archive crypt services text gamelib diaglib pncencrypt engsvc
  ovra mp3 sound ime event img fnt dx9 gr meshreduce postproc model mapsvc pathex terrain path map map_whole
  frame controls dialog msg agent netcli filecli download lang const accountcli itemcli charcli comm
  friend tradecli param pref guildcli partycli cinecli missioncli gadgetcli composite agentview chat
  uiart alert uicontrols feat credits ui app)

# The calls and links that still go up the order ("caller>callee"), each
# to be turned around or taken out; the check fails on any other, and on
# an entry here that no longer holds. A link group or repeated link that
# joins the two ends of an entry is let through with it. None is left.
set(ZQ_LAYER_PENDING)
