# With "Notes" in the foreground the first delay is one fixed 200 ms that a release does not cut short:
# a key released at once is typed once and the thread stays in the delay; the first repeat of a held key
# comes 200 ms after its first typing.
at 0 foreground Notes
at 21 send 1e
at 46 send 9e
at 401 send 30
at 800 send b0
run 1000
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
401 post 42 80 1 62
401 post 42 20000 1 62
401 pulse
601 post 42 80 1 62
601 post 42 20000 1 62
601 pulse
751 post 42 80 1 62
751 post 42 20000 1 62
751 pulse
