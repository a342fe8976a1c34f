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
24 key 00 down
24 key 00 up
24 post 0d 80 1 d
24 pulse
274 post 0d 80 1 d
274 post 0d 20000 1 d
274 pulse
424 post 0d 80 1 d
424 post 0d 20000 1 d
424 pulse
622 key 0d down
622 key 0d up
622 pulse
872 post 0d 80 1 d
872 post 0d 20000 1 d
872 pulse
1004 key 00 down
1004 key 00 up
1004 post 0d 80 1 d
1004 pulse
