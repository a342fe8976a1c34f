# The output thread never holds the lock while it waits: bytes decoded during a held key's delay or repeat
# interval act at the very time they arrive. Shift and Right arrive during the delay of a (and, being a
# make, stop it); application key 1 arrives during an interval of the a pressed again.
at 21 send 1e
at 153 send 2a 4d cd aa
at 201 send 1e
at 499 send 71 f1
at 601 send 9e
run 700
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
153 key 10 down
153 key 27 down
153 key 27 up
153 key 10 up
153 pulse
201 post 41 80 1 61
201 post 41 20000 1 61
201 pulse
451 post 41 80 1 61
451 post 41 20000 1 61
451 pulse
499 key 5b down
499 key c1 down
499 key 5b up
499 key c1 up
499 pulse
