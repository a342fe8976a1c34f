# a held and repeating; b pressed in a repeat interval: b is typed within a slice and a poll of its make,
# then gets its own 250 ms delay and repeats; a's release while b is held does not stop b.
at 21 send 1e
at 501 send 30
at 811 send 9e
at 1200 send b0
run 1400
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
271 post 41 80 1 61
271 post 41 20000 1 61
271 pulse
421 post 41 80 1 61
421 post 41 20000 1 61
421 pulse
501 post 42 80 1 62
501 post 42 20000 1 62
501 pulse
751 post 42 80 1 62
751 post 42 20000 1 62
751 pulse
901 post 42 80 1 62
901 post 42 20000 1 62
901 pulse
1051 post 42 80 1 62
1051 post 42 20000 1 62
1051 pulse
