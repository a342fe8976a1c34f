# A release only stops the key it belongs to: Shift released while the shifted A is held leaves the A
# repeating; a release of a key with no row does too. The A's own release stops it.
at 21 send 2a
at 61 send 1e
at 101 send aa
at 501 send 80
at 701 send 9e
run 900
---
61 post 41 80 1 41
61 post 41 20000 1 41
61 pulse
311 post 41 80 1 41
311 post 41 20000 1 41
311 pulse
461 post 41 80 1 41
461 post 41 20000 1 41
461 pulse
611 post 41 80 1 41
611 post 41 20000 1 41
611 pulse
