# A release only stops the key it belongs to: Shift released while the shifted A is held leaves the A
# repeating; a release of a key with no row does too. The A's own release stops it.
at 21 send 2a
at 61 send 1e
at 101 send aa
at 501 send 80
at 701 send 9e
run 900
---
66 post 41 80 1 41
66 post 41 20000 1 41
66 pulse
316 post 41 80 1 41
316 post 41 20000 1 41
316 pulse
466 post 41 80 1 41
466 post 41 20000 1 41
466 pulse
616 post 41 80 1 41
616 post 41 20000 1 41
616 pulse
