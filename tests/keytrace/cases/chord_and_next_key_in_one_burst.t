# Shift, Fn and q arrive in one burst: the chord is decided at the Fn byte, so the Windows key is typed,
# and then a plain q.
at 101 send 2a 73 10
at 181 send aa f3 90
run 400
---
101 key 5b down
101 key 5b up
101 pulse
101 post 51 80 1 71
101 post 51 20000 1 71
101 pulse
