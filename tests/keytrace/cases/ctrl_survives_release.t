# A one-shot Ctrl survives the release of the key pressed before it: b down, Ctrl tapped, b released, then
# c gives Ctrl+C, not a plain c.
at 101 send 30
at 141 send 1d
at 161 send 9d
at 181 send b0
at 221 send 2e
at 261 send ae
run 500
---
101 post 42 80 1 62
101 post 42 20000 1 62
101 pulse
221 key a2 down
221 key 43 down
221 key a2 up
221 key 43 up
221 pulse
