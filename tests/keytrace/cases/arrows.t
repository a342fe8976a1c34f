# Up and Down are typed by the arrow routine on the first typing and on every repeat; Left and Right are
# plain virtual-key actions. With a "Quiver" window the arrow routine injects the key itself; once it is
# closed, the arrow is posted again.
at 21 send 48
at 452 send c8
at 501 send 4b
at 900 send cb
at 1000 window title Quiver
at 1021 send 50
at 1451 send d0
at 1480 close title Quiver
at 1501 send 50
at 1541 send d0
run 1600
---
21 key 00 down
21 key 00 up
21 post 26 80 0 0
21 post 26 20000 1 0
21 pulse
271 key 00 down
271 key 00 up
271 post 26 80 0 0
271 post 26 20000 1 0
271 pulse
421 key 00 down
421 key 00 up
421 post 26 80 0 0
421 post 26 20000 1 0
421 pulse
501 key 25 down
501 key 25 up
501 pulse
751 key 25 down
751 key 25 up
751 pulse
1021 key 28 down
1021 key 28 up
1021 pulse
1271 key 28 down
1271 key 28 up
1271 pulse
1421 key 28 down
1421 key 28 up
1421 pulse
1501 key 00 down
1501 key 00 up
1501 post 28 80 0 0
1501 post 28 20000 1 0
1501 pulse
