# One-shot Shift types one capital; Caps Lock shifts until pressed again; Fn types one digit; Fn then
# Caps Lock locks the digits (q, Up, Backspace, Enter keep their Fn meanings) until Fn, Caps Lock again.
at 23 send 2a
at 43 send aa
at 63 send 10
at 83 send 90
at 103 send 10
at 123 send 90
at 203 send 3a
at 223 send ba
at 243 send 11
at 263 send 91
at 283 send 3a
at 303 send ba
at 403 send 73
at 423 send f3
at 443 send 12
at 463 send 92
at 483 send 12
at 504 send 92
at 603 send 73
at 613 send f3
at 623 send 3a
at 633 send ba
at 654 send 10
at 674 send 90
at 693 send 48
at 713 send c8
at 733 send 0e
at 753 send 8e
at 773 send 1c
at 794 send 9c
at 813 send 73
at 823 send f3
at 833 send 3a
at 843 send ba
at 863 send 10
at 883 send 90
run 1000
---
63 post 51 80 1 51
63 post 51 20000 1 51
63 pulse
103 post 51 80 1 71
103 post 51 20000 1 71
103 pulse
243 post 57 80 1 57
243 post 57 20000 1 57
243 pulse
443 post 33 80 1 33
443 post 33 20000 1 33
443 pulse
483 post 45 80 1 65
483 post 45 20000 1 65
483 pulse
654 post 31 80 1 31
654 post 31 20000 1 31
654 pulse
693 key 10 down
693 post bd 80 1 5f
693 post bd 20000 1 5f
693 key 10 up
693 pulse
733 post 08 80 1 8
733 post 08 20000 1 8
733 pulse
773 key 00 down
773 key 00 up
773 post 0d 80 1 d
773 pulse
863 post 51 80 1 71
863 post 51 20000 1 71
863 pulse
