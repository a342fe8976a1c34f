# Space is a virtual-key action in every layer; Ctrl, c held then Space: only Space is sent, without the
# companion; Space held then a: a is typed and repeated, not Space.
at 21 send 39
at 61 send b9
at 101 send 1d
at 111 send 9d
at 121 send 2e
at 161 send 39
at 201 send ae
at 221 send b9
at 301 send 39
at 351 send 1e
at 451 send b9
at 751 send 9e
run 900
---
24 key 20 down
24 key 20 up
24 pulse
124 key a2 down
124 key 43 down
124 key a2 up
124 key 43 up
124 pulse
170 key 20 down
170 key 20 up
170 pulse
303 key 20 down
303 key 20 up
303 pulse
359 post 41 80 1 61
359 post 41 20000 1 61
359 pulse
609 post 41 80 1 61
609 post 41 20000 1 61
609 pulse
