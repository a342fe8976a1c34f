# 0x55 plays the keyboard sound and leaves a repeating key repeating; 0xd5 does nothing at all; in a burst
# the control bytes are set aside and the other bytes are still decoded.
at 21 send 1e
at 351 send 55
at 401 send d5
at 602 send 9e 55
at 701 send 55 30
at 741 send d5 b0 d5
run 900
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
271 post 41 80 1 61
271 post 41 20000 1 61
271 pulse
351 sound 20
421 post 41 80 1 61
421 post 41 20000 1 61
421 pulse
571 post 41 80 1 61
571 post 41 20000 1 61
571 pulse
602 sound 20
701 sound 20
701 post 42 80 1 62
701 post 42 20000 1 62
701 pulse
