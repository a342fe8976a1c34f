# In the note-taking program the first delay is a fixed 200 ms. a, then the Shift-and-Fn chord within that
# delay, then q twice: a, the Windows key, q, q. The chord is decided at its byte, so the delay cannot lose
# it, and the two q are plain (Shift and Fn are back at rest).
at 0 foreground Notes
at 101 send 1e
at 141 send 2a
at 161 send 73
at 181 send 9e
at 201 send f3
at 221 send aa
at 401 send 10
at 461 send 90
at 521 send 10
at 581 send 90
run 900
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
161 key 5b down
161 key 5b up
161 pulse
401 post 51 80 1 71
401 post 51 20000 1 71
401 pulse
521 post 51 80 1 71
521 post 51 20000 1 71
521 pulse
