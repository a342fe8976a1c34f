# As above, but the reader runs again 10 ms after the output thread (it needs a moment to see its port): the
# output thread does not end its delay before the reader has caught up, and the key is typed once. Then a
# held key released just before a repeat's deadline, with the same stall across that deadline: typed at
# 1101, 1351 and 1501, never at 1651.
at 101 send 1e
at 347 stall all 300
at 347 stall reader 310
at 349 send 9e
at 1101 send 30
at 1648 stall all 300
at 1648 stall reader 310
at 1649 send b0
run 2300
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
1101 post 42 80 1 62
1101 post 42 20000 1 62
1101 pulse
1351 post 42 80 1 62
1351 post 42 20000 1 62
1351 pulse
1501 post 42 80 1 62
1501 post 42 20000 1 62
1501 pulse
