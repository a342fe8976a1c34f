# Released during the delay: noticed at the next 5 ms slice, so the pass ends and the thread polls again;
# the next key is typed at the first poll after its make, on the new poll grid.
at 21 send 30
at 123 send b0
at 301 send 31
at 341 send b1
run 700
---
21 post 42 80 1 62
21 post 42 20000 1 62
21 pulse
301 post 4e 80 1 6e
301 post 4e 20000 1 6e
301 pulse
