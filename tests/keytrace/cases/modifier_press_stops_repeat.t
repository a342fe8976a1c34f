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
24 key 20 down
24 key 20 up
24 pulse
274 key 20 down
274 key 20 up
274 pulse
424 key 20 down
424 key 20 up
424 pulse
706 post 31 80 1 31
706 post 31 20000 1 31
706 pulse
