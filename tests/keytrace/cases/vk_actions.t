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
at 750 send 9e
run 900
---
21 key 20 down
21 key 20 up
21 pulse
121 key a2 down
121 key 43 down
121 key a2 up
121 key 43 up
121 pulse
161 key 20 down
161 key 20 up
161 pulse
301 key 20 down
301 key 20 up
301 pulse
351 post 41 80 1 61
351 post 41 20000 1 61
351 pulse
601 post 41 80 1 61
601 post 41 20000 1 61
601 pulse
