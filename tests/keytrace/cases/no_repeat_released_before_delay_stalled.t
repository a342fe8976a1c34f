# A key held 248 ms, less than the 250 ms delay, with the whole program kept from running from the delay's
# last slice to well past its deadline: the release was there before the deadline, so the key is typed
# once, never repeated, whichever thread runs first when the program runs again.
at 101 send 1e
at 347 stall all 300
at 349 send 9e
run 1000
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
