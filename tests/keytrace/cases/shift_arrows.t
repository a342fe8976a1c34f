# Shift held with an arrow: the decoder sends it at once (at the byte's time), nothing is repeated, and
# the output thread leaves the noted Up alone while Shift is down. After Shift, a is plain.
at 21 send 2a
at 61 send 48
at 101 send c8
at 141 send 4b
at 181 send cb
at 401 send aa
at 501 send 1e
at 541 send 9e
run 700
---
61 key 10 down
61 key 00 down
61 key 00 up
61 post 26 2000080 0 0
61 post 26 20000 1 0
61 key 10 up
61 pulse
141 key 10 down
141 key 25 down
141 key 25 up
141 key 10 up
141 pulse
501 post 41 80 1 61
501 post 41 20000 1 61
501 pulse
