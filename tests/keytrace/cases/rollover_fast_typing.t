# "the" typed fast with every key overlapping the next: each key typed once, in order.
at 101 send 14
at 171 send 23
at 211 send 94
at 251 send 12
at 291 send a3
at 351 send 92
run 700
---
101 post 54 80 1 74
101 post 54 20000 1 74
101 pulse
171 post 48 80 1 68
171 post 48 20000 1 68
171 pulse
251 post 45 80 1 65
251 post 45 20000 1 65
251 pulse
