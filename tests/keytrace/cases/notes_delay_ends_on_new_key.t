# In the "Notes" delay a new key (not a release) ends the wait: b is typed within a 4 ms slice and a poll.
at 0 foreground Notes
at 21 send 1e
at 61 send 30
at 101 send 9e
at 151 send b0
run 500
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
61 post 42 80 1 62
61 post 42 20000 1 62
61 pulse
