# A held key: first typing at the poll after the make, the first repeat 250 ms later (50 slices of 5 ms),
# then one every 150 ms (50 slices of 3 ms); the release is noticed within one 3 ms slice.
at 21 send 1e
at 1001 send 9e
run 1300
---
24 post 41 80 1 61
24 post 41 20000 1 61
24 pulse
274 post 41 80 1 61
274 post 41 20000 1 61
274 pulse
424 post 41 80 1 61
424 post 41 20000 1 61
424 pulse
574 post 41 80 1 61
574 post 41 20000 1 61
574 pulse
724 post 41 80 1 61
724 post 41 20000 1 61
724 pulse
874 post 41 80 1 61
874 post 41 20000 1 61
874 pulse
