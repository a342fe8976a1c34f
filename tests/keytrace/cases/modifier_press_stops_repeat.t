# Any make stops the key being repeated, a modifier too: Space held, then Fn pressed; nothing is typed until
# the next key, which Fn turns into a digit.
at 21 send 39
at 452 send 73
at 471 send f3
at 601 send b9
at 701 send 10
at 741 send 90
run 900
---
21 key 20 down
21 key 20 up
21 pulse
271 key 20 down
271 key 20 up
271 pulse
421 key 20 down
421 key 20 up
421 pulse
701 post 31 80 1 31
701 post 31 20000 1 31
701 pulse
