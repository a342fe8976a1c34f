# A key's release arrives before the delay's deadline while the reader is kept from running, so that the
# output thread finds it still unread in the port: the output thread waits for the reader and types no
# repeat. Then a held key whose release arrives just before a repeat's deadline, the reader kept away in
# the same way: the repeats with nothing unread come on time (1351, 1501), the one due at 1651 never.
#
# The reader alone held up; the output thread on time.
at 101 send 1e
at 300 stall reader 200
at 340 send 9e
at 1101 send 30
at 1300 stall reader 400
at 1640 send b0
run 2300
===
# The whole program held up across the deadline, the reader for 10 ms longer (it needs a moment to see its
# port): the output thread does not end its delay before the reader has caught up.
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
