# A key tapped: typed once at the next poll (the output thread polls every 6 ms from time 0), with the
# backlight pulse; the release ends the delay within a slice, so nothing repeats.
at 21 send 1e
at 101 send 9e
run 600
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
