# Up and Down are typed by the arrow routine on the first typing and on every repeat; Left and Right are
# plain virtual-key actions. With a "Quiver" window the arrow routine injects the key itself; once it is
# closed, the arrow is posted again.
at 21 send 48
at 452 send c8
at 501 send 4b
at 901 send cb
at 1000 window title Quiver
at 1021 send 50
at 1451 send d0
at 1480 close title Quiver
at 1501 send 50
at 1541 send d0
run 1600
---
24 key 00 down
24 key 00 up
24 post 26 80 0 0
24 post 26 20000 1 0
24 pulse
274 key 00 down
274 key 00 up
274 post 26 80 0 0
274 post 26 20000 1 0
274 pulse
424 key 00 down
424 key 00 up
424 post 26 80 0 0
424 post 26 20000 1 0
424 pulse
502 key 25 down
502 key 25 up
502 pulse
752 key 25 down
752 key 25 up
752 pulse
1022 key 28 down
1022 key 28 up
1022 pulse
1272 key 28 down
1272 key 28 up
1272 pulse
1422 key 28 down
1422 key 28 up
1422 pulse
1506 key 00 down
1506 key 00 up
1506 post 28 80 0 0
1506 post 28 20000 1 0
1506 pulse
