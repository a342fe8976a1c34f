# Only the reader is kept from running while a key's release arrives before the delay's deadline: the
# output thread is on time but finds the release still unread in the port, waits for the reader and types
# no repeat. Then a held key with the reader kept away across three deadlines: the repeats with nothing
# unread come on time (1351, 1501), and the release that arrives before the one due at 1651 stops it.
at 101 send 1e
at 300 stall reader 200
at 340 send 9e
at 1101 send 30
at 1300 stall reader 400
at 1640 send b0
run 2000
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
