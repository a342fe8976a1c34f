# Enter: the first typing goes through the Enter routine (key 0 and a press message without release),
# every repeat through the character routine (press and release message of 0x0d). With a menu window the
# first typing is a key event instead, until that window is closed.
at 21 send 1c
at 501 send 9c
at 600 window class MNU
at 621 send 1c
at 901 send 9c
at 950 close class MNU
at 1001 send 1c
at 1041 send 9c
run 1100
---
21 key 00 down
21 key 00 up
21 post 0d 80 1 d
21 pulse
271 post 0d 80 1 d
271 post 0d 20000 1 d
271 pulse
421 post 0d 80 1 d
421 post 0d 20000 1 d
421 pulse
621 key 0d down
621 key 0d up
621 pulse
871 post 0d 80 1 d
871 post 0d 20000 1 d
871 pulse
1001 key 00 down
1001 key 00 up
1001 post 0d 80 1 d
1001 pulse
