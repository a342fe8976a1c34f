# A key held 248 ms, less than the 250 ms delay, with the whole program kept from running across the delay's
# deadline: the release was there before the deadline, so the key is typed once, never repeated.
at 101 send 1e
at 349 send 9e
at 300 stall all 300
run 1000
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
