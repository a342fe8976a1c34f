# The whole system: the driver's reader is held up for 542 ms just before a key's release arrives, and the
# output thread for 480 ms from 7 ms after it. The output thread waits for the reader from the moment it runs
# again, not from when its own stall began, so the released key is typed once and never repeated.
system
at 101 send 1e
at 340 stall reader 542
at 345 send 9e
at 352 stall output 480
run 1300
---
0 reads driver
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
