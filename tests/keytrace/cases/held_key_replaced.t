# a held and repeating; b pressed in a repeat interval: b is typed within a slice and a poll of its make,
# then gets its own 250 ms delay and repeats; a's release while b is held does not stop b.
at 21 send 1e
at 501 send 30
at 811 send 9e
at 1201 send b0
run 1400
---
24 post 41 80 1 61
24 post 41 20000 1 61
24 pulse
274 post 41 80 1 61
274 post 41 20000 1 61
274 pulse
424 post 41 80 1 61
424 post 41 20000 1 61
424 pulse
508 post 42 80 1 62
508 post 42 20000 1 62
508 pulse
758 post 42 80 1 62
758 post 42 20000 1 62
758 pulse
908 post 42 80 1 62
908 post 42 20000 1 62
908 pulse
1058 post 42 80 1 62
1058 post 42 20000 1 62
1058 pulse
