# Bytes that arrive together are all decoded, in order: a Shift tap and a make in one burst type a capital;
# an Fn tap in one burst does not leave Fn down, so it applies to the next key only; a release and the next
# make together type the new key.
at 21 send 2a aa 1e
at 61 send 9e
at 101 send 73 f3
at 141 send 10
at 181 send 90
at 221 send 10
at 251 send 90 11
at 281 send 91
# A key whose make and break arrive in one burst is typed all the same: its make is owed a first typing that
# the break does not take back.
at 401 send 12 92
run 600
---
21 post 41 80 1 41
21 post 41 20000 1 41
21 pulse
141 post 31 80 1 31
141 post 31 20000 1 31
141 pulse
221 post 51 80 1 71
221 post 51 20000 1 71
221 pulse
251 post 57 80 1 77
251 post 57 20000 1 77
251 pulse
401 post 45 80 1 65
401 post 45 20000 1 65
401 pulse
