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
24 post 41 80 1 61
24 post 41 20000 1 61
24 pulse
274 post 41 80 1 61
274 post 41 20000 1 61
274 pulse
351 sound 20
424 post 41 80 1 61
424 post 41 20000 1 61
424 pulse
574 post 41 80 1 61
574 post 41 20000 1 61
574 pulse
602 sound 20
701 sound 20
706 post 42 80 1 62
706 post 42 20000 1 62
706 pulse
