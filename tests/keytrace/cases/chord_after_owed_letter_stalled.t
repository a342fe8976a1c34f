# a, then the Shift-and-Fn chord, while the output thread is kept from running: when it runs, a is typed
# first and the Windows key after it (a letter typed after the Windows key would land in the Start menu).
at 90 stall output 400
at 101 send 1e
at 161 send 9e
at 201 send 2a
at 221 send 73
at 261 send f3
at 281 send aa
run 800
---
490 post 41 80 1 61
490 post 41 20000 1 61
490 pulse
490 key 5b down
490 key 5b up
490 pulse
