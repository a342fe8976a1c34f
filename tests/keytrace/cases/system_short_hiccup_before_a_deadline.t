# The whole system: a held key released 2 ms before its third repeat was due, with the whole machine held up
# for 20 ms around the release; then a key released 2 ms before the typematic delay's deadline with a 10 ms
# hiccup. Both were up before their deadline, so neither is typed again: a hiccup of any length is taken for
# what it is, and a byte the reader has taken but not yet decoded counts as unread.
system
at 100 send 1e
at 646 stall all 20
at 648 send 9e
at 1100 send 30
at 1346 stall all 10
at 1348 send b0
run 2000
---
0 reads driver
100 post 41 80 1 61
100 post 41 20000 1 61
100 pulse
350 post 41 80 1 61
350 post 41 20000 1 61
350 pulse
500 post 41 80 1 61
500 post 41 20000 1 61
500 pulse
1100 post 42 80 1 62
1100 post 42 20000 1 62
1100 pulse
