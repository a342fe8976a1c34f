# Rollover at typing speed: a down, b down, a up, b up. Both are typed once, in order: b gets its own first
# typing right after its make, and a's release does not wipe it.
at 101 send 1e
at 181 send 30
at 221 send 9e
at 301 send b0
run 700
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
181 post 42 80 1 62
181 post 42 20000 1 62
181 pulse
