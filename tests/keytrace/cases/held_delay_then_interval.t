# A held key: first typing at the poll after the make, the first repeat 250 ms later (50 slices of 5 ms),
# then one every 150 ms (50 slices of 3 ms); the release is noticed within one 3 ms slice.
at 21 send 1e
at 1001 send 9e
run 1300
---
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
271 post 41 80 1 61
271 post 41 20000 1 61
271 pulse
421 post 41 80 1 61
421 post 41 20000 1 61
421 pulse
571 post 41 80 1 61
571 post 41 20000 1 61
571 pulse
721 post 41 80 1 61
721 post 41 20000 1 61
721 pulse
871 post 41 80 1 61
871 post 41 20000 1 61
871 pulse
