# d, Fn, Enter in one burst: d is typed first, then the Tab. One thread types both, in the order pressed,
# so the Tab can never land before the d (in a form, the d would go into the next field).
at 101 send 20 73 1c
at 181 send a0 f3 9c
run 400
---
101 post 44 80 1 64
101 post 44 20000 1 64
101 pulse
101 key 00 down
101 key 00 up
101 post 09 80 1 9
