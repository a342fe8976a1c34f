# Shift and Fn held together with no character between: the Windows key at the byte that completes the
# chord, with a pulse and no click; Shift and Fn are back at rest, so the next q is a plain q.
sound on
at 21 send 2a
at 41 send 73
at 101 send f3
at 121 send aa
at 201 send 10
at 221 send 90
run 400
---
41 key 5b down
41 key 5b up
41 pulse
201 post 51 80 1 71
201 post 51 20000 1 71
201 pulse
201 sound 0
